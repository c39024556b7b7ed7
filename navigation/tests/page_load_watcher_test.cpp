// The page-load watcher: which failures lead back to the connection page, the
// status numbers, and the byte-exact `volver` value.
#include "navigation/page_load_watcher.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/web_url.h"
#include "tovra/shell/fake.h"

namespace tovra::navigation {
namespace {

using shell::LoadError;

TEST(NetworkStatus, MapsTheSevenNetworkKindsAndNothingElse) {
  const std::vector<std::pair<LoadError, std::optional<int>>> table = {
      {LoadError::cannot_connect, 12},   {LoadError::connection_aborted, 9},
      {LoadError::connection_reset, 10}, {LoadError::disconnected, 11},
      {LoadError::host_name_not_resolved, 13}, {LoadError::server_unreachable, 6},
      {LoadError::timed_out, 7},         {LoadError::certificate, std::nullopt},
      {LoadError::cancelled, std::nullopt}, {LoadError::other, std::nullopt}};
  for (const auto& [error, status] : table) EXPECT_EQ(network_status(error), status);
}

struct FailureCase {
  std::string uri;
  LoadError error;
  std::optional<std::string> fallback;  // nullopt: left alone
  std::string diagnostic;
};

class FallbackFor : public testing::TestWithParam<FailureCase> {};

TEST_P(FallbackFor, OnlyNetworkFailuresOfTheWebAppLeadBack) {
  const auto& c = GetParam();
  auto web = url::Url::parse("https://tovra.app/app");
  ASSERT_TRUE(web.ok());
  testing::internal::CaptureStderr();
  auto fallback = fallback_for(shell::LoadFailure{c.uri, c.error, "engine text"}, *web);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), c.diagnostic);
  ASSERT_EQ(fallback.has_value(), c.fallback.has_value()) << c.uri;
  if (fallback) {
    EXPECT_EQ(fallback->href(), *c.fallback);
  }
}

const std::string kConnectionPage = "tovra-app://tovra.localhost/index.html?volver=";

INSTANTIATE_TEST_SUITE_P(
    Table, FallbackFor,
    testing::Values(
        FailureCase{"https://tovra.app/tablero", LoadError::host_name_not_resolved,
                    kConnectionPage + "https%3A%2F%2Ftovra.app%2Ftablero",
                    "[desktop] https://tovra.app/tablero did not load (13)\n"},
        FailureCase{"https://tovra.app/a?b=c&d=e f#g%h+i", LoadError::cannot_connect,
                    kConnectionPage + "https%3A%2F%2Ftovra.app%2Fa%3Fb%3Dc%26d%3De%2520f%23g%25h%2Bi",
                    "[desktop] https://tovra.app/a?b=c&d=e%20f#g%h+i did not load (12)\n"},
        FailureCase{"HTTPS://TOVRA.APP:443", LoadError::timed_out,
                    kConnectionPage + "https%3A%2F%2Ftovra.app%2F",
                    "[desktop] https://tovra.app/ did not load (7)\n"},
        FailureCase{"https://tovra.app/x", LoadError::cancelled, std::nullopt, ""},
        FailureCase{"https://tovra.app/x", LoadError::certificate, std::nullopt, ""},
        FailureCase{"https://tovra.app/x", LoadError::other, std::nullopt, ""},
        FailureCase{"https://example.com/", LoadError::cannot_connect, std::nullopt, ""},
        FailureCase{"http://tovra.app/", LoadError::cannot_connect, std::nullopt, ""},
        FailureCase{"tovra-app://tovra.localhost/index.html", LoadError::cannot_connect, std::nullopt, ""},
        FailureCase{"about:blank", LoadError::cannot_connect, std::nullopt, ""},
        FailureCase{"not a url", LoadError::cannot_connect, std::nullopt, ""},
        FailureCase{"", LoadError::disconnected, std::nullopt, ""}));

TEST(OnPageLoadFailed, SendsTheViewToTheConnectionPageEachTime) {
  shell::fake::FakeApp app{shell::AppBuilder{}};
  ASSERT_TRUE(shell::fake::open_main_window(app).ok());
  ASSERT_TRUE(app.webview("main")->watch_load_failures(on_page_load_failed).ok());

  std::string page = web_url().origin().serialize() + "/tablero";
  std::string fallback = "tovra-app://tovra.localhost/index.html?volver=" + url::form_urlencode(page);
  testing::internal::CaptureStderr();
  app.fake_webview("main")->fail_load({page, LoadError::connection_reset, "reset"});
  app.fake_webview("main")->fail_load({page, LoadError::cancelled, "cancelled"});
  app.fake_webview("main")->fail_load({page, LoadError::connection_reset, "reset"});
  std::string line = "[desktop] " + page + " did not load (10)\n";
  EXPECT_EQ(testing::internal::GetCapturedStderr(), line + line);
  EXPECT_EQ(app.calls_starting_with("view main navigate"),
            (std::vector<std::string>{"view main navigate " + fallback, "view main navigate " + fallback}));

  // A navigation that cannot start is dropped without a line.
  app.make_fail("view main navigate");
  testing::internal::CaptureStderr();
  app.fake_webview("main")->fail_load({page, LoadError::connection_reset, "reset"});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
}

}  // namespace
}  // namespace tovra::navigation
