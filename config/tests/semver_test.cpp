// Version text in, the printed form out; and the shipped identity.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config/app_config.h"
#include "config/semver.h"

namespace tovra::config {
namespace {

TEST(SemVer, PrintsWhatItParsed) {
  for (const char* text : {"0.1.0", "1.2.3-alpha.1", "1.0.0+build.5", "10.20.30-rc.1+sha.0abc",
                           "1.0.0-x-y-z.--", "18446744073709551615.0.0"}) {
    auto version = parse_semver(text);
    ASSERT_TRUE(version.ok()) << text << ": " << version.error();
    EXPECT_EQ(to_string(*version), text);
  }
  auto v = parse_semver("1.2.3-beta.2+exp");
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(v->major, 1u);
  EXPECT_EQ(v->minor, 2u);
  EXPECT_EQ(v->patch, 3u);
  EXPECT_EQ(v->pre_release, "beta.2");
  EXPECT_EQ(v->build, "exp");
}

TEST(SemVer, RefusesWhatIsNotASemanticVersion) {
  for (const char* text : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.02.3", "1.2.3-", "1.2.3-01",
                           "1.2.3+", "1.2.3-a..b", "1.2.3+a_b", "a.b.c", "1.2.-3", " 1.2.3",
                           "18446744073709551616.0.0"}) {
    EXPECT_FALSE(parse_semver(text).ok()) << text;
  }
}

TEST(AppConfig, ShippedValues) {
  auto config = make_app_config();
  ASSERT_TRUE(config.ok()) << config.error();
  EXPECT_EQ(config->product_name, "Tovra");
  EXPECT_EQ(config->identifier, "com.tovra.desktop");
  EXPECT_EQ(config->package.name, "Tovra");
  EXPECT_EQ(to_string(config->package.version), "0.1.0");
  EXPECT_EQ(config->package.description, "Tovra desktop app");
  EXPECT_EQ(config->package.package_name, "tovra-desktop");
  EXPECT_EQ(config->package.authors, "");
  EXPECT_EQ(config->dev_server_url, std::nullopt);
  EXPECT_THAT(config->deep_link_schemes, ::testing::ElementsAre("tovra"));
}

}  // namespace
}  // namespace tovra::config
