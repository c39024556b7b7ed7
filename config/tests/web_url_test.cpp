// The web URL: compiled-in text, parsed form, origin comparisons.
#include <gtest/gtest.h>

#include "config/build_settings.h"
#include "config/web_url.h"

namespace tovra {
namespace {

TEST(WebUrl, DefaultParsesAndSerializesWithThePath) {
  EXPECT_EQ(web_url_text(), "https://tovra.app");
  EXPECT_EQ(web_url().href(), "https://tovra.app/");
  EXPECT_EQ(web_url().origin().serialize(), "https://tovra.app");
}

TEST(WebUrl, OnlyTheOriginMatters) {
  const url::Url shipped = web_url();
  for (const char* text : {"HTTPS://TOVRA.APP", "https://Tovra.App:443", "https://tovra.app/app/x?y#z"}) {
    auto parsed = parse_web_url(text);
    ASSERT_TRUE(parsed.ok()) << text;
    EXPECT_EQ(parsed->origin(), shipped.origin()) << text;
    EXPECT_EQ(parsed->resolve("/desktop/login")->href(), "https://tovra.app/desktop/login") << text;
  }
  for (const char* text : {"http://tovra.app", "https://tovra.app:8443", "https://www.tovra.app"})
    EXPECT_FALSE(parse_web_url(text)->origin() == shipped.origin()) << text;
}

TEST(WebUrl, TextThatDoesNotParseSaysWhy) {
  for (const char* text : {"", "tovra.app", "https://exa mple.com", "http://[::1"}) {
    auto parsed = parse_web_url(text);
    ASSERT_FALSE(parsed.ok()) << text;
    EXPECT_TRUE(parsed.error().starts_with("TOVRA_URL must be a valid URL: ")) << parsed.error();
    EXPECT_GT(parsed.error().size(), std::string_view("TOVRA_URL must be a valid URL: ").size());
  }
}

}  // namespace
}  // namespace tovra
