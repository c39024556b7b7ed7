// Every case of the web-platform-tests URL vectors, compared component by
// component the way a browser's URL object reports them.
#include <gtest/gtest.h>
#include <unicode/uversion.h>

#include <set>
#include <string>

#include "tovra/url/url.h"
#include "wpt_data.h"
#include "without_icu.h"

namespace tovra::url {
namespace {

using nlohmann::json;

std::string with_prefix(const char* prefix, std::optional<std::string_view> part) {
  if (!part || part->empty()) return "";
  return prefix + std::string(*part);
}

// The components as the URL object's getters spell them.
json components(const Url& url) {
  const std::string hostname(url.host().value_or(""));
  const std::string port = url.port() ? std::to_string(*url.port()) : "";
  std::string query_pairs;
  for (const auto& [name, value] : parse_form_urlencoded(url.query().value_or(""))) {
    if (!query_pairs.empty()) query_pairs += '&';
    query_pairs += form_urlencode(name) + "=" + form_urlencode(value);
  }
  return json{
      {"href", url.href()},
      {"origin", url.origin().serialize()},
      {"protocol", std::string(url.scheme()) + ":"},
      {"username", std::string(url.username())},
      {"password", std::string(url.password())},
      {"host", port.empty() ? hostname : hostname + ":" + port},
      {"hostname", hostname},
      {"port", port},
      {"pathname", std::string(url.path())},
      {"search", with_prefix("?", url.query())},
      {"hash", with_prefix("#", url.fragment())},
      {"searchParams", query_pairs},
  };
}

TEST(Conformance, UrlTestData) {
  const auto cases = testing::read_wpt_cases("urltestdata.json");
  if (cases.empty()) GTEST_SKIP() << "urltestdata.json not found: conformance NOT checked";

  int checked = 0;
  for (const json& c : cases) {
    const std::string input = c["input"];
    std::optional<Result<Url>> base;
    if (!c["base"].is_null()) {
      base.emplace(Url::parse(c["base"].get<std::string>()));
      ASSERT_TRUE(base->ok()) << "base of " << c.dump();
    }
    const Result<Url> url = Url::parse(input, base ? &base->value() : nullptr);
    if (!url.ok() && testing::not_checked_without_icu(url.error(), input)) continue;
    ++checked;
    if (c.value("failure", false)) {
      EXPECT_FALSE(url.ok()) << "should fail: " << c.dump() << "\n  got " << url->href();
      continue;
    }
    if (!url.ok()) {
      ADD_FAILURE() << "should parse: " << c.dump() << "\n  failed: " << url.error();
      continue;
    }
    const json got = components(*url);
    for (const auto& [key, expected] : c.items()) {
      if (key == "input" || key == "base" || key == "comment") continue;
      EXPECT_EQ(got[key], expected) << key << " of " << c.dump();
    }
    // Reading an address back must give the same address.
    const Result<Url> again = Url::parse(url->href());
    EXPECT_TRUE(again.ok() && again->href() == url->href()) << "unstable: " << url->href();
  }
  EXPECT_GT(checked, 800);
}

// Code points whose UTS 46 status changed in revision 16 (Unicode 16). ICU
// follows from version 76 on; older ICU, such as Debian 12's 72, still maps
// them by revision 15, so they are expected to differ there and only there.
bool needs_uts46_revision_16(const std::string& input) {
  static const std::set<std::string> inputs = {
      "look\u180Eout.net", "look\u206Bout.net", "\u04C0.com", "\U0002F868.com",
      "\u2183.com",        "\u1E9E.com",        "\u1E9E.foo.com",
  };
  return U_ICU_VERSION_MAJOR_NUM < 76 && inputs.count(input) > 0;
}

TEST(Conformance, ToAscii) {
  const auto cases = testing::read_wpt_cases("toascii.json");
  if (cases.empty()) GTEST_SKIP() << "toascii.json not found: conformance NOT checked";

  for (const json& c : cases) {
    const std::string input = c["input"];
    if (needs_uts46_revision_16(input)) {
      std::fprintf(stderr, "NOT CHECKED with ICU %s (needs UTS 46 revision 16): %s\n",
                   U_ICU_VERSION, c.dump().c_str());
      continue;
    }
    // Run as the host of a special URL, which goes through domain to ASCII.
    const Result<Url> url = Url::parse("https://" + input + "/x");
    if (!url.ok() && testing::not_checked_without_icu(url.error(), input)) continue;
    if (c["output"].is_null()) {
      EXPECT_FALSE(url.ok()) << "should fail: " << c.dump() << "\n  got " << url->href();
      continue;
    }
    if (!url.ok()) {
      ADD_FAILURE() << "should parse: " << c.dump() << "\n  failed: " << url.error();
      continue;
    }
    EXPECT_EQ(url->host().value_or(""), c["output"].get<std::string>()) << c.dump();
    EXPECT_EQ(url->path(), "/x") << c.dump();
  }
}

}  // namespace
}  // namespace tovra::url
