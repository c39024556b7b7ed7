// The page store against a small table of real Brotli streams, one of them
// broken, and the embedded table against the files it was built from.
#include <brotli/encode.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "config/page_store.h"
#include "tovra/testing/local_page_origin.h"

namespace tovra::config {
namespace {

std::string compress(const std::string& bytes) {
  std::string out(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                                    reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                                    reinterpret_cast<std::uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

std::string random_bytes(std::size_t n) {
  std::mt19937 random(7);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(random());
  return s;
}

const std::string kIndex = "<!doctype html><title>connection</title>";
const std::string kTitlebar = "<!doctype html><title>title bar</title>";
const std::string kDocs = "<!doctype html><title>docs</title>";
const std::string kBig = random_bytes(3 * 4096 + 100);  // incompressible: several input pieces

// Keeps the compressed bytes alive for the entries that point into them.
struct Table {
  std::vector<std::pair<std::string, std::string>> streams;
  std::vector<PageEntry> entries;

  explicit Table(std::vector<std::pair<std::string, std::string>> s) : streams(std::move(s)) {
    for (const auto& [key, bytes] : streams)
      entries.push_back({key, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
  }
};

Table& fixture() {
  static Table table({
      {"/titlebar.html", compress(kTitlebar)},
      {"/index.html", compress(kIndex)},
      {"/docs/index.html", compress(kDocs)},
      {"/big.bin", compress(kBig)},
      {"/truncated.html", compress(kTitlebar).substr(0, 10)},
      {"/trailing.html", compress(kTitlebar) + "x"},
      {"/garbage.html", "this is not brotli at all"},
      {"/empty.html", ""},
  });
  return table;
}

TEST(PageStore, GetDecodesOrAnswersNothing) {
  PageStore store(fixture().entries);
  EXPECT_EQ(store.get("/index.html"), kIndex);
  EXPECT_EQ(store.get("/big.bin"), kBig);
  for (const char* key : {"/truncated.html", "/trailing.html", "/garbage.html", "/empty.html",
                          "/missing.html", "index.html", "/INDEX.HTML"})
    EXPECT_EQ(store.get(key), std::nullopt) << key;
}

TEST(PageStore, RequestKeys) {
  const std::pair<const char*, const char*> cases[] = {
      {TOVRA_LOCAL_PAGE_ORIGIN "/index.html?volver=https%3A%2F%2Fx.test%2F", "/index.html"},
      {TOVRA_LOCAL_PAGE_ORIGIN "/titlebar.html#top", "/titlebar.html"},
      {TOVRA_LOCAL_PAGE_ORIGIN "/", "/index.html"},
      {TOVRA_LOCAL_PAGE_ORIGIN "", "/index.html"},
      {TOVRA_LOCAL_PAGE_ORIGIN "/titlebar%2Ehtml", "/titlebar.html"},
      {TOVRA_LOCAL_PAGE_ORIGIN "/a%2Fb", "/a/b"},
      {TOVRA_LOCAL_PAGE_ORIGIN "//docs\\\\guide/", "/docs/guide"},
      {TOVRA_LOCAL_PAGE_ORIGIN "/%zz%4", "/%zz%4"},
      {"/titlebar", "/titlebar"},
  };
  for (auto [address, key] : cases) EXPECT_EQ(request_key(address), key) << address;
}

TEST(PageStore, ServesWithFallbacks) {
  PageStore store(fixture().entries);
  const std::pair<const char*, const std::string*> cases[] = {
      {TOVRA_LOCAL_PAGE_ORIGIN "/index.html?volver=https%3A%2F%2Ftovra.app%2Fa%3Fb%3D1#c", &kIndex},
      {TOVRA_LOCAL_PAGE_ORIGIN "/", &kIndex},
      {TOVRA_LOCAL_PAGE_ORIGIN "", &kIndex},
      {TOVRA_LOCAL_PAGE_ORIGIN "/titlebar.html", &kTitlebar},
      {TOVRA_LOCAL_PAGE_ORIGIN "/titlebar", &kTitlebar},
      {TOVRA_LOCAL_PAGE_ORIGIN "/titlebar.html/", &kTitlebar},
      {TOVRA_LOCAL_PAGE_ORIGIN "/TITLEBAR.HTML", &kIndex},
      {TOVRA_LOCAL_PAGE_ORIGIN "/no/such/page", &kIndex},
      {TOVRA_LOCAL_PAGE_ORIGIN "/titlebar%2Ehtml", &kTitlebar},
      {TOVRA_LOCAL_PAGE_ORIGIN "/%2Ftitlebar.html", &kTitlebar},
      {TOVRA_LOCAL_PAGE_ORIGIN "/\\titlebar.html", &kTitlebar},
      {TOVRA_LOCAL_PAGE_ORIGIN "/docs", &kDocs},
      {TOVRA_LOCAL_PAGE_ORIGIN "/docs\\", &kDocs},
      {TOVRA_LOCAL_PAGE_ORIGIN "/docs\\index", &kDocs},
      {TOVRA_LOCAL_PAGE_ORIGIN "/../index.html", &kIndex},
      {TOVRA_LOCAL_PAGE_ORIGIN "/truncated.html", &kIndex},  // does not decode: the last fallback
  };
  for (auto [address, body] : cases) {
    auto response = store.serve(address);
    EXPECT_EQ(response.status, 200) << address;
    EXPECT_TRUE(response.body == *body) << address << " served " << response.body.substr(0, 60);
  }
}

TEST(PageStore, ResponseHeaders) {
  PageStore store(fixture().entries);
  auto response = store.serve(TOVRA_LOCAL_PAGE_ORIGIN "/titlebar.html");
  EXPECT_EQ(response.content_type, "text/html");
  // The local page origin may read the pages; no content-security policy is added.
  EXPECT_THAT(response.headers, ::testing::ElementsAre(::testing::Pair(
                                    "Access-Control-Allow-Origin", TOVRA_LOCAL_PAGE_ORIGIN "")));
}

TEST(PageStore, MissingPageIsA500) {
  Table table({{"/index.html", "broken"}, {"/titlebar.html", compress(kTitlebar)}});
  PageStore store(table.entries);
  auto response = store.serve(TOVRA_LOCAL_PAGE_ORIGIN "/nothing/here?x=1");
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(response.body, "asset not found: /nothing/here");
  EXPECT_EQ(store.serve(TOVRA_LOCAL_PAGE_ORIGIN "/titlebar").status, 200);

  PageStore empty({});
  EXPECT_EQ(empty.serve(TOVRA_LOCAL_PAGE_ORIGIN "/").body, "asset not found: /index.html");
}

TEST(PageStore, EmbeddedTableHoldsEveryPageAsWritten) {
  namespace fs = std::filesystem;
  std::size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(TOVRA_PAGES_DIR)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string key = "/" + fs::relative(entry.path(), TOVRA_PAGES_DIR).generic_string();
    EXPECT_EQ(embedded_pages().get(key), bytes) << key;
  }
  EXPECT_EQ(embedded_page_table().size(), files);
}

}  // namespace
}  // namespace tovra::config
