// Downloads of the content view: the names a file may be saved under, and
// which starts of a download are the web app's own top-level page.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "navigation/download_names.h"
#include "navigation/download_policy.h"
#include "tovra/testing/local_page_origin.h"

namespace tovra::navigation {
namespace {

url::Url parse(const std::string& text) {
  auto parsed = url::Url::parse(text);
  EXPECT_TRUE(parsed.ok()) << text;
  return *parsed;
}

struct NameCase {
  std::string suggested;
  std::string expected;
};

class SanitizeFileName : public testing::TestWithParam<NameCase> {};

TEST_P(SanitizeFileName, GivesAPlainVisibleName) {
  EXPECT_EQ(sanitize_file_name(GetParam().suggested), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SanitizeFileName,
    testing::Values(
        NameCase{"informe.pdf", "informe.pdf"}, NameCase{"año 2024 – resumen.pdf", "año 2024 – resumen.pdf"},
        NameCase{"日本語.txt", "日本語.txt"},
        // The last path component only, under either separator.
        NameCase{"../../.bashrc", "bashrc"}, NameCase{"..\\..\\evil.desktop", "evil.desktop"},
        NameCase{"/etc/passwd", "passwd"}, NameCase{"C:\\Users\\x\\f.txt", "f.txt"},
        // Nothing that hides the file or names a folder; nothing left: the fallback.
        NameCase{".hidden", "hidden"}, NameCase{"  . .x. ", "x"}, NameCase{"name.txt.", "name.txt"},
        NameCase{"", "descarga"}, NameCase{".", "descarga"}, NameCase{"..", "descarga"},
        NameCase{"dir/", "descarga"}, NameCase{"\u200B", "descarga"},
        // Control characters, C1 included, become "_"; invisible and
        // direction-changing ones go.
        NameCase{"a\nb\tc\r.txt", "a_b_c_.txt"}, NameCase{"a\x7f\u0085.txt", "a__.txt"},
        NameCase{std::string("nul\0byte.txt", 12), "nul_byte.txt"},
        NameCase{"factura\u202Efdp.exe", "facturafdp.exe"}, NameCase{"zero\u200Bwidth\u2066.txt", "zerowidth.txt"},
        NameCase{"soft\u00ADhyphen", "softhyphen"},
        // Bytes that are not UTF-8 (a stray byte, an overlong "/", a surrogate).
        NameCase{"a\xff.txt", "a_.txt"}, NameCase{"x\xc0\xafy", "x__y"}, NameCase{"s\xed\xa0\x80", "s___"},
        NameCase{"cut\xe6\x97", "cut__"}));

TEST(SanitizeFileNameTest, LongNamesKeepTheirExtensionAndWholeCharacters) {
  std::string ascii = sanitize_file_name(std::string(300, 'a') + ".pdf");
  EXPECT_EQ(ascii, std::string(kMaxFileNameBytes - 4, 'a') + ".pdf");

  std::string accents;
  for (int i = 0; i < 150; ++i) accents += "é";
  std::string cut = sanitize_file_name(accents + ".txt");
  EXPECT_LE(cut.size(), kMaxFileNameBytes);
  EXPECT_TRUE(cut.ends_with("é.txt")) << cut;  // no half character before the extension
  EXPECT_EQ(cut.size(), 196u + 4u);

  std::string no_extension = sanitize_file_name(std::string(250, 'b') + "." + std::string(40, 'c'));
  EXPECT_EQ(no_extension.size(), kMaxFileNameBytes);
}

struct NumberCase {
  std::string name;
  unsigned attempt;
  std::string expected;
};

class NumberedFileName : public testing::TestWithParam<NumberCase> {};

TEST_P(NumberedFileName, PutsTheNumberBeforeTheExtension) {
  const auto& c = GetParam();
  EXPECT_EQ(numbered_file_name(c.name, c.attempt), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NumberedFileName,
    testing::Values(NumberCase{"informe.pdf", 0, "informe.pdf"}, NumberCase{"informe.pdf", 1, "informe (1).pdf"},
                    NumberCase{"informe.pdf", 12, "informe (12).pdf"}, NumberCase{"README", 3, "README (3)"},
                    NumberCase{"archive.tar.gz", 1, "archive (1).tar.gz"},
                    NumberCase{"x.TAR.GZ", 2, "x (2).TAR.GZ"}, NumberCase{"photo.v2.JPEG", 1, "photo.v2 (1).JPEG"},
                    // A dot among words, or a long tail, is no extension.
                    NumberCase{"v1.2 notes", 1, "v1.2 notes (1)"},
                    NumberCase{"a.verylongextensionname", 1, "a.verylongextensionname (1)"}));

TEST(DownloadFileNameTest, SanitizesThenNumbers) {
  EXPECT_EQ(download_file_name("../informe.pdf", 0), "informe.pdf");
  EXPECT_EQ(download_file_name("../informe.pdf", 1), "informe (1).pdf");
  EXPECT_EQ(download_file_name("", 2), "descarga (2)");
}

struct StartCase {
  std::string what;
  bool top_level_navigation;
  std::optional<std::string> referrer;
  std::optional<std::string> top_document;
  std::string address;
  DownloadDecision expected;
};

class DecideDownload : public testing::TestWithParam<StartCase> {};

TEST_P(DecideDownload, OnlyTheWebAppsTopPageSaves) {
  const auto& c = GetParam();
  shell::DownloadRequest request{parse(c.address), c.top_level_navigation, std::nullopt, std::nullopt};
  if (c.referrer) request.referrer = parse(*c.referrer);
  if (c.top_document) request.top_document = parse(*c.top_document);
  EXPECT_EQ(decide_download(request, parse("https://tovra.app")), c.expected) << c.what;
}

using Dd = DownloadDecision;
const std::string kPage = "https://tovra.app/informes?x=1";

INSTANTIATE_TEST_SUITE_P(
    Table, DecideDownload,
    testing::Values(
        // The top frame's navigation answered with a file.
        StartCase{"own navigation", true, kPage, kPage, "https://tovra.app/export?id=3", Dd::save},
        StartCase{"navigation without a Referer", true, std::nullopt, kPage, "https://tovra.app/export", Dd::not_the_web_app},
        StartCase{"top navigated by another site's frame", true, "https://ads.example/", kPage,
                  "https://tovra.app/export", Dd::not_the_web_app},
        StartCase{"navigation from the connection page", true, TOVRA_LOCAL_PAGE_ORIGIN "/index.html",
                  TOVRA_LOCAL_PAGE_ORIGIN "/index.html", "https://tovra.app/export", Dd::not_the_web_app},
        // A link or script download: the asking document must be the top one.
        StartCase{"the top page's link", false, kPage, kPage, "https://tovra.app/f.pdf", Dd::save},
        StartCase{"the top page at a fragment", false, kPage, kPage + "#parte", "https://tovra.app/f.pdf", Dd::save},
        StartCase{"a frame of the web app's own", false, "https://tovra.app/embebido", kPage,
                  "https://tovra.app/f.pdf", Dd::not_the_top_frame},
        StartCase{"another site's frame", false, "https://ads.example/frame", kPage, "https://ads.example/x.desktop",
                  Dd::not_the_top_frame},
        StartCase{"another site's frame, the web app's file", false, "https://ads.example/frame", kPage,
                  "https://tovra.app/f.pdf", Dd::not_the_top_frame},
        StartCase{"a blob, no Referer", false, std::nullopt, kPage, "blob:https://tovra.app/8c3d", Dd::not_the_top_frame},
        StartCase{"data:, no Referer", false, std::nullopt, kPage, "data:text/plain,hola", Dd::not_the_top_frame},
        StartCase{"nothing known of the top frame", false, kPage, std::nullopt, "https://tovra.app/f.pdf",
                  Dd::not_the_top_frame},
        // The top page itself, asking for another site's file or under another scheme.
        StartCase{"another site's file", false, kPage, kPage, "https://cdn.example/f.pdf", Dd::not_the_web_app},
        StartCase{"plain http", false, kPage, kPage, "http://tovra.app/f.pdf", Dd::not_the_web_app},
        StartCase{"a blob of the web app", false, kPage, kPage, "blob:https://tovra.app/8c3d", Dd::save},
        StartCase{"data:", false, kPage, kPage, "data:text/plain,hola", Dd::not_the_web_app},
        StartCase{"a page that is not the web app's", false, "https://ads.example/", "https://ads.example/",
                  "https://ads.example/f", Dd::not_the_web_app}));

TEST(ContentDownloadRules, RefuseSaveAndTellInSpanish) {
  shell::DownloadRules rules = content_download_rules();
  ASSERT_TRUE(rules.allow && rules.file_name && rules.saved);
  // The unit tests' web URL is the shipped one.
  EXPECT_TRUE(rules.allow({parse("https://tovra.app/f.pdf"), false, parse(kPage), parse(kPage)}));
  EXPECT_FALSE(rules.allow({parse("https://tovra.app/f.pdf"), false, parse("https://ads.example/"), parse(kPage)}));
  EXPECT_EQ(rules.file_name("../informe.pdf", 1), "informe (1).pdf");
  shell::Notice notice = rules.saved("/home/ana/Descargas", "informe (1).pdf");
  EXPECT_EQ(notice.title, "Descarga completada");
  EXPECT_EQ(notice.body, "«informe (1).pdf» se guardó en /home/ana/Descargas");
}

}  // namespace
}  // namespace tovra::navigation
