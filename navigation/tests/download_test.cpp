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
        NameCase{"cut\xe6\x97", "cut__"},
        // What Windows refuses in a name, an alternate stream's colon among them.
        NameCase{"a<b>c:d\"e|f?g*.txt", "a_b_c_d_e_f_g_.txt"}, NameCase{"informe.pdf:Zone.Identifier", "informe.pdf_Zone.Identifier"},
        NameCase{"report.txt::$DATA", "report.txt__$DATA"},
        // Device names, with an extension, trailing dots or spaces, in any case.
        NameCase{"CON", "_CON"}, NameCase{"nul.txt", "_nul.txt"}, NameCase{"Aux.tar.gz", "_Aux.tar.gz"},
        NameCase{"PRN.", "_PRN"}, NameCase{"com1 .pdf", "_com1 .pdf"}, NameCase{"LPT9", "_LPT9"},
        NameCase{"COM0.log", "_COM0.log"}, NameCase{"lpt\u00b9.txt", "_lpt\u00b9.txt"}, NameCase{"CONOUT$", "_CONOUT$"},
        NameCase{"CON:", "CON_"}, NameCase{"console.txt", "console.txt"}, NameCase{"COM10.txt", "COM10.txt"},
        NameCase{"nul (1).txt", "nul (1).txt"}, NameCase{"my con.txt", "my con.txt"},
        // Format characters other than the direction marks, and line separators.
        NameCase{"factura\u061Cfdp.exe", "facturafdp.exe"}, NameCase{"a\u2028b\u2029c.txt", "a_b_c.txt"},
        NameCase{"tag\U000E0041\U000E007F.txt", "tag.txt"}, NameCase{"x\uFFF9y\u180Ez.txt", "xyz.txt"},
        // Look-alike slashes are no folders.
        NameCase{"informes\u2215junio.pdf", "informes_junio.pdf"}, NameCase{"1\u20442.txt", "1_2.txt"},
        NameCase{"a\uFF0Fb\uFF3Cc.txt", "a_b_c.txt"}));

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

  // A cut that ends in a space or a dot drops it too.
  EXPECT_EQ(sanitize_file_name(std::string(198, 'a') + " ." + std::string(60, 'b')), std::string(198, 'a'));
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

// How a download started: the top frame's navigation answered with a file,
// a clicked download link of the top document, or neither (a frame, a
// script, a redirect).
enum class Start { navigation, clicked_link, other };

struct StartCase {
  std::string what;
  Start start;
  std::optional<std::string> referrer;
  std::optional<std::string> top_document;
  std::string address;
  DownloadDecision expected;
};

class DecideDownload : public testing::TestWithParam<StartCase> {};

TEST_P(DecideDownload, OnlyTheWebAppsTopPageSaves) {
  const auto& c = GetParam();
  shell::DownloadRequest request{parse(c.address), c.start == Start::navigation, std::nullopt, std::nullopt,
                                 c.start == Start::clicked_link};
  if (c.referrer) request.referrer = parse(*c.referrer);
  if (c.top_document) request.top_document = parse(*c.top_document);
  EXPECT_EQ(decide_download(request, parse("https://tovra.app")), c.expected) << c.what;
}

using Dd = DownloadDecision;
const std::string kPage = "https://tovra.app/informes?x=1";

INSTANTIATE_TEST_SUITE_P(
    Table, DecideDownload,
    testing::Values(
        // The top frame's navigation answered with a file, asked for by the web app.
        StartCase{"own navigation", Start::navigation, kPage, kPage, "https://tovra.app/export?id=3", Dd::save},
        StartCase{"navigation without a Referer", Start::navigation, std::nullopt, kPage, "https://tovra.app/export",
                  Dd::not_the_web_app},
        StartCase{"top navigated by another site's frame", Start::navigation, "https://ads.example/", kPage,
                  "https://tovra.app/export", Dd::not_the_web_app},
        StartCase{"navigation from the connection page", Start::navigation, TOVRA_LOCAL_PAGE_ORIGIN "/index.html",
                  TOVRA_LOCAL_PAGE_ORIGIN "/index.html", "https://tovra.app/export", Dd::not_the_web_app},
        // A download link of the top document, seen clicked.
        StartCase{"the top page's link", Start::clicked_link, kPage, kPage, "https://tovra.app/f.pdf", Dd::save},
        StartCase{"the top page's link, no Referer sent", Start::clicked_link, std::nullopt, kPage,
                  "https://tovra.app/f.pdf", Dd::save},
        StartCase{"the top page at a fragment", Start::clicked_link, kPage, kPage + "#parte", "https://tovra.app/f.pdf",
                  Dd::save},
        StartCase{"a blob of the web app", Start::clicked_link, std::nullopt, kPage, "blob:https://tovra.app/8c3d",
                  Dd::save},
        StartCase{"nothing known of the top frame", Start::clicked_link, kPage, std::nullopt,
                  "https://tovra.app/f.pdf", Dd::not_the_web_app},
        StartCase{"another site's file", Start::clicked_link, kPage, kPage, "https://cdn.example/f.pdf",
                  Dd::not_the_web_app},
        StartCase{"plain http", Start::clicked_link, kPage, kPage, "http://tovra.app/f.pdf", Dd::not_the_web_app},
        StartCase{"data:", Start::clicked_link, kPage, kPage, "data:text/plain,hola", Dd::not_the_web_app},
        StartCase{"a page that is not the web app's", Start::clicked_link, "https://ads.example/",
                  "https://ads.example/", "https://ads.example/f", Dd::not_the_web_app},
        // Anything else, however much its Referer looks like the top page.
        StartCase{"a frame's request redirected to the web app's file", Start::other, kPage, kPage,
                  "https://tovra.app/uploads/planted.desktop", Dd::not_the_top_frame},
        StartCase{"the top page's script, no click", Start::other, kPage, kPage, "https://tovra.app/f.pdf",
                  Dd::not_the_top_frame},
        StartCase{"a frame of the web app's own", Start::other, "https://tovra.app/embebido", kPage,
                  "https://tovra.app/f.pdf", Dd::not_the_top_frame},
        StartCase{"another site's frame", Start::other, "https://ads.example/frame", kPage,
                  "https://ads.example/x.desktop", Dd::not_the_top_frame},
        StartCase{"a blob, no Referer", Start::other, std::nullopt, kPage, "blob:https://tovra.app/8c3d",
                  Dd::not_the_top_frame},
        StartCase{"data:, no Referer", Start::other, std::nullopt, kPage, "data:text/plain,hola",
                  Dd::not_the_top_frame}));

TEST(ContentDownloadRules, RefuseSaveAndTellInSpanish) {
  shell::DownloadRules rules = content_download_rules();
  ASSERT_TRUE(rules.allow && rules.file_name && rules.saved);
  // The unit tests' web URL is the shipped one.
  EXPECT_TRUE(rules.allow({parse("https://tovra.app/f.pdf"), false, parse(kPage), parse(kPage), true}));
  EXPECT_FALSE(rules.allow({parse("https://tovra.app/f.pdf"), false, parse(kPage), parse(kPage), false}));
  EXPECT_EQ(rules.file_name("../informe.pdf", 1), "informe (1).pdf");
  shell::Notice notice = rules.saved("/home/ana/Descargas", "informe (1).pdf");
  EXPECT_EQ(notice.title, "Descarga completada");
  EXPECT_EQ(notice.body, "«informe (1).pdf» se guardó en /home/ana/Descargas");
  // Downloads are bounded, in size and in number.
  EXPECT_NE(rules.max_bytes, 0u);
  EXPECT_NE(rules.max_at_once, 0u);
}

}  // namespace
}  // namespace tovra::navigation
