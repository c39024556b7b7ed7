// Differential check against Node's built-in URL: a few thousand inputs made
// from the WPT inputs by seeded mutation, plus random ASCII and non-ASCII
// strings, with and without a base. Href, origin and failure must agree.
#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tovra/url/url.h"
#include "utf8.h"
#include "wpt_data.h"

namespace tovra::url {
namespace {

using nlohmann::json;

struct Case {
  std::string input;
  std::optional<std::string> base;
};

std::u32string decode(const std::string& s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t cp = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out += cp;
    i += static_cast<std::size_t>(n);
  }
  return out;
}

// Encoding uses the library's own encoder: Node reads the same bytes, so the
// comparison stays independent of it.
std::string encode(const std::u32string& s) {
  std::string out;
  for (char32_t cp : s) detail::append_utf8(out, cp);
  return out;
}

// Code points whose IDNA treatment has not changed for many Unicode
// versions, so that the two engines' Unicode tables cannot disagree on them.
const std::u32string kNonAscii =
    U"\u00E9\u00FC\u00DF\u00F1\u03B1\u03C2\u0434\u4E2D\u6587\u3072\uD55C\u0627\u0644\u05D0"
    U"\u0915\u094D\u200D\u200C\u00AD\u3002\uFF21\uFF0E\u2665\U0001F600\u0301\uFFFD\u00A0"
    U"\u2028\uFEFF\u0130\uFF05\uFF1A\u00C9\u0660\u0661\u06F1";
const std::string kTokens[] = {
    "http:", "https:", "file:", "ws:", "ftp:", "blob:", "data:", "sc:", "//", "/", "\\", "@", ":",
    "[", "]", "::", "%2e", "%2E", ".", "..", "?", "#", "%", "%41", "%00", "0x", "0", "1", "255",
    "256", "4294967295", "localhost", "C:", "c|", "a", "Z", " ", "\t", "-", "+", "=", "&", "~",
};

std::vector<Case> make_cases(const std::vector<json>& wpt) {
  std::mt19937 rng(20260101);
  const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  std::vector<std::string> inputs, bases = {"https://tovra.app/app/home?x#y", "file:///C:/dir/f",
                                            "sc://host/a/b", "sc:opaque", "http://[::1]:8080/"};
  std::vector<Case> cases;
  for (const json& c : wpt) {
    inputs.push_back(c["input"]);
    if (c["base"].is_string()) bases.push_back(c["base"]);
    cases.push_back({c["input"], c["base"].is_string() ? std::optional<std::string>(c["base"]) : std::nullopt});
  }
  const auto random_base = [&]() -> std::optional<std::string> {
    if (pick(3) == 0) return std::nullopt;
    return bases[pick(bases.size())];
  };
  const auto random_char = [&]() -> char32_t {
    if (pick(4) == 0) return kNonAscii[pick(kNonAscii.size())];
    return static_cast<char32_t>(0x20 + pick(0x5F));
  };

  // Seeded mutations of the WPT inputs.
  for (int n = 0; n < 2500; ++n) {
    std::u32string s = decode(inputs[pick(inputs.size())]);
    for (std::size_t edits = 1 + pick(3); edits > 0; --edits) {
      const std::size_t at = s.empty() ? 0 : pick(s.size() + 1);
      switch (pick(4)) {
        case 0: s.insert(at, 1, random_char()); break;
        case 1: if (at < s.size()) s.erase(at, 1); break;
        case 2: if (at < s.size()) s[at] = random_char(); break;
        default: s.insert(at, decode(kTokens[pick(std::size(kTokens))])); break;
      }
    }
    cases.push_back({encode(s), random_base()});
  }
  // Random strings: URL-shaped ASCII, and non-ASCII hosts and paths.
  for (int n = 0; n < 1000; ++n) {
    std::string s;
    for (std::size_t parts = 1 + pick(8); parts > 0; --parts) s += kTokens[pick(std::size(kTokens))];
    cases.push_back({s, random_base()});
  }
  for (int n = 0; n < 1000; ++n) {
    std::u32string s;
    for (std::size_t length = 1 + pick(6); length > 0; --length) s += kNonAscii[pick(kNonAscii.size())];
    const char* shapes[] = {"http://", "https://a.", "sc://", "http://x/", "sc:", "", "?", "#"};
    // One draw per statement, so that every compiler draws in the same order.
    std::string input = shapes[pick(std::size(shapes))];
    input += encode(s);
    if (pick(2) == 1) input += "/p";
    cases.push_back({input, random_base()});
  }
  return cases;
}

// Whether any code point is of a right-to-left or Arabic-number bidi class,
// which makes the Bidi rule of IDNA apply to the domain.
bool has_right_to_left(const std::string& input) {
  for (char32_t cp : decode(input)) {
    const UCharDirection d = u_charDirection(static_cast<UChar32>(cp));
    if (d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC || d == U_ARABIC_NUMBER) return true;
  }
  return false;
}

// Node 20 an older revision of the URL Standard than the vectors
// this library passes; these are the places where the two revisions differ.
const char* known_divergence(const Case& c, const Result<Url>& ours, const json& node) {
  std::string lowered = c.input;
  for (char& ch : lowered) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (lowered.find("xn--") != std::string::npos) return "Node checks the Punycode of ASCII domains";
  if (!ours.ok() && !node.contains("failure")) {
    if (c.input.find('#') != std::string::npos &&
        ours.error().find("cannot take a relative one") != std::string::npos) {
      return "Node resolves against an opaque-path base when a '#' follows";
    }
    if (ours.error() == "invalid international domain name" && has_right_to_left(c.input)) {
      return "Node applies only part of the Bidi rule";
    }
  }
  if (!ours.ok() || node.contains("failure")) return nullptr;
  const std::string theirs = node["href"];
  std::string caret = ours->href();
  for (std::size_t at; (at = caret.find("%5E")) != std::string::npos;) caret.replace(at, 3, "^");
  if (caret == theirs) return "Node leaves ^ in paths";
  if (ours->has_opaque_path()) {
    const std::string& href = ours->href();
    const std::size_t end = ours->path().data() - href.data() + ours->path().size();
    if (end >= 3 && href.compare(end - 3, 3, "%20") == 0 &&
        href.substr(0, end - 3) + " " + href.substr(end) == theirs) {
      return "Node keeps a space before the query of an opaque path";
    }
  }
  return nullptr;
}

TEST(Differential, AgreesWithNode) {
  const auto wpt = testing::read_wpt_cases("urltestdata.json");
  if (wpt.empty()) GTEST_SKIP() << "urltestdata.json not found: differential check NOT run";
  const std::vector<Case> cases = make_cases(wpt);

  const auto dir = std::filesystem::temp_directory_path() /
                   ("tovra-url-diff-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  json request = json::array();
  for (const Case& c : cases) request.push_back({{"input", c.input}, {"base", c.base ? json(*c.base) : json()}});
  std::ofstream(dir / "cases.json") << request.dump();
  const std::string command = std::string(TOVRA_NODE) + " " + TOVRA_NODE_URL_SCRIPT + " " +
                              (dir / "cases.json").string() + " " + (dir / "results.json").string();
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const json results = json::parse(std::ifstream(dir / "results.json"));
  std::filesystem::remove_all(dir);
  ASSERT_EQ(results.size(), cases.size());

  std::map<std::string, int> skipped;
  std::size_t compared = 0, differing = 0;
  std::string first;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    std::optional<Result<Url>> base;
    if (c.base) base.emplace(Url::parse(*c.base));
    const Result<Url> ours = !base ? Url::parse(c.input)
                             : base->ok() ? Url::parse(c.input, &base->value())
                                          : Result<Url>(fail("base"));
    const json& node = results[i];
    const bool same = ours.ok() ? !node.contains("failure") && node["href"] == ours->href() &&
                                      node["origin"] == ours->origin().serialize()
                                : node.contains("failure");
    if (same) {
      ++compared;
      continue;
    }
    if (const char* reason = known_divergence(c, ours, node)) {
      ++skipped[reason];
      continue;
    }
    if (std::getenv("TOVRA_URL_DIFF_ALL") != nullptr) {
      std::printf("DIFF %s | ours %s | node %s\n", json(c.input).dump().c_str(),
                  ours.ok() ? ours->href().c_str() : "failure", node.dump().c_str());
    }
    if (differing++ == 0) {
      first = json({{"input", c.input}, {"base", c.base ? json(*c.base) : json()}}).dump() +
              "\n  ours: " + (ours.ok() ? ours->href() + " " + ours->origin().serialize() : "failure: " + ours.error()) +
              "\n  node: " + node.dump();
    }
  }
  for (const auto& [reason, count] : skipped) std::printf("not compared (%s): %d\n", reason.c_str(), count);
  std::printf("agreed on %zu of %zu inputs\n", compared, cases.size());
  EXPECT_EQ(differing, 0u) << differing << " inputs differ; the first:\n" << first;
  // The comparison only means something if nearly every input took part.
  EXPECT_GT(compared, cases.size() * 9 / 10);
}

}  // namespace
}  // namespace tovra::url
