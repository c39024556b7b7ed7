// The bridge script's exact text, and awkward values read back by a real
// JavaScript engine (Node.js) in sloppy and in strict code.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/bridge_script.h"
#include "tovra/testing/system.h"
#include "tovra/url/icu_api.h"

namespace tovra {
namespace {

TEST(BridgeScript, ShippedText) {
  EXPECT_EQ(bridge_script("0.1.0", "linux", "https://tovra.app"),
            "window.__TOVRA_DESKTOP__ = Object.freeze({ version: \"0.1.0\", platform: \"linux\", "
            "webUrl: \"https://tovra.app\" });");
}

TEST(BridgeScript, EscapesCharacterByCharacter) {
  if (icu::api() == nullptr)
    GTEST_SKIP() << "NOT CHECKED: no ICU for the character classes (" << icu::unavailable_reason() << ")";
  const std::pair<std::string, std::string> cases[] = {
      {"say \"hi\"", R"("say \"hi\"")"},
      {R"(C:\dir\)", R"("C:\\dir\\")"},
      {"a\tb\rc\nd", R"("a\tb\rc\nd")"},
      {std::string("a\0b", 3), R"("a\0b")"},
      {std::string("a\0" "1", 3), R"("a\u{0}1")"},  // "\01" would be an octal escape
      {"e\xCC\x81", R"("e\u{301}")"},                // combining acute accent
      {"\xCC\x81" "a", R"("\u{301}a")"},
      {"it's caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\"it's caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
      {"\x01\x1f\x7f", R"("\u{1}\u{1f}\u{7f}")"},
      {"\xC2\x85\xC2\xA0\xC2\xAD", R"("\u{85}\u{a0}\u{ad}")"},     // NEL, no-break space, soft hyphen
      {"\xE2\x80\x8B\xE2\x80\xA8\xE2\x80\xA9", R"("\u{200b}\u{2028}\u{2029}")"},
      {"\xEE\x80\x80\xCD\xB8", R"("\u{e000}\u{378}")"},          // private use, unassigned
      {"\xFF", "\"\xEF\xBF\xBD\""},                                 // not UTF-8
  };
  for (const auto& [text, literal] : cases) EXPECT_EQ(js_string_literal(text), literal) << literal;
}

// Without ICU every character beyond ASCII is written by number, so the
// literal still reads back as the same text.
TEST(BridgeScript, WithoutCharacterClassesEveryNonAsciiCharacterIsWrittenByNumber) {
  if (icu::api() != nullptr) GTEST_SKIP() << "ICU is available here";
  EXPECT_EQ(js_string_literal("caf\xC3\xA9 e\xCC\x81 \x01\"\\ ok"), R"("caf\u{e9} e\u{301} \u{1}\"\\ ok")");
}

#ifdef TOVRA_NODE
std::string run_node(const std::string& script) {
  const auto dir = std::filesystem::temp_directory_path() / ("bridge-" + std::to_string(testing::process_id()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "bridge.js", std::ios::binary) << script;
  // Each run gets its own global with its own `window`, as a new document would.
  std::ofstream(dir / "read.js") << R"JS(
    const vm = require('vm');
    const script = require('fs').readFileSync(process.argv[2], 'utf8');
    const results = [];
    for (const prefix of ['', '"use strict";']) {
      const context = vm.createContext({ window: {} });
      vm.runInContext(prefix + script, context);
      const o = context.window.__TOVRA_DESKTOP__;
      let assignment = 'ignored';
      try { vm.runInContext(prefix + 'window.__TOVRA_DESKTOP__.webUrl = "x"', context); }
      catch (e) { assignment = e.constructor.name; }
      results.push({ values: [o.version, o.platform, o.webUrl], keys: Object.keys(o),
                     frozen: Object.isFrozen(o), assignment, webUrl: o.webUrl });
    }
    process.stdout.write(JSON.stringify(results));
  )JS";
  const std::string command =
      std::string(TOVRA_NODE) + " " + (dir / "read.js").string() + " " + (dir / "bridge.js").string();
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    std::array<char, 4096> buffer;
    while (std::size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
    EXPECT_EQ(pclose(pipe), 0) << command;
  }
  std::filesystem::remove_all(dir);
  return output;
}

TEST(BridgeScript, NodeReadsBackTheSameStrings) {
  using namespace std::string_literals;
  const std::string version = "1.0.0-\"q\"\\\t\r\n\0" "7e\xCC\x81\x01\xE2\x80\xA8\xC2\xA0"s;
  const std::string platform = "plat'form \xC3\xB1 \xF0\x9F\x98\x80 </script> \xE2\x80\x8B \xCC\x81";
  const std::string web_url = "https://ex\"am\\ple.test/a b?c=\x7f#\xEE\x80\x80\xCD\xB8";
  const std::string output = run_node(bridge_script(version, platform, web_url));
  auto results = nlohmann::json::parse(output, nullptr, false);
  ASSERT_FALSE(results.is_discarded()) << output;
  ASSERT_EQ(results.size(), 2u) << output;
  for (const auto& result : results) {
    EXPECT_THAT(result["values"].get<std::vector<std::string>>(), ::testing::ElementsAre(version, platform, web_url));
    EXPECT_THAT(result["keys"].get<std::vector<std::string>>(),
                ::testing::ElementsAre("version", "platform", "webUrl"));
    EXPECT_TRUE(result["frozen"].get<bool>());
    EXPECT_EQ(result["webUrl"].get<std::string>(), web_url) << "the assignment changed nothing";
  }
  EXPECT_EQ(results[0]["assignment"], "ignored");     // sloppy code: silently refused
  EXPECT_EQ(results[1]["assignment"], "TypeError");   // strict code: an error
}
#endif

}  // namespace
}  // namespace tovra
