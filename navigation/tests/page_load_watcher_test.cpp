// The page-load watcher: which failures lead back to the connection page, the
// status numbers, and the byte-exact `volver` value.
#include "navigation/page_load_watcher.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "config/web_url.h"
#include "signin/pending_completion.h"
#include "tovra/shell/fake.h"
#include "tovra/testing/case_name.h"
#include "tovra/testing/local_page_origin.h"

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
  bool secret = false;                  // the shell started the load as a secret navigation
  std::optional<std::string> withheld = std::nullopt;  // kept in memory instead of the page's address
};

// What the case is about, for its name and for failures.
std::string describe(const FailureCase& c) { return c.uri; }
void PrintTo(const FailureCase& c, std::ostream* out) { *out << describe(c); }

class FallbackFor : public testing::TestWithParam<FailureCase> {};

TEST_P(FallbackFor, OnlyNetworkFailuresOfTheWebAppLeadBack) {
  const auto& c = GetParam();
  auto web = url::Url::parse("https://tovra.app/app");
  ASSERT_TRUE(web.ok());
  testing::internal::CaptureStderr();
  auto fallback = fallback_for(shell::LoadFailure{c.uri, c.error, "engine text", c.secret}, *web);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), c.diagnostic);
  ASSERT_EQ(fallback.has_value(), c.fallback.has_value()) << c.uri;
  if (fallback) {
    EXPECT_EQ(fallback->page.href(), *c.fallback);
    EXPECT_EQ(fallback->withheld ? std::optional(fallback->withheld->href()) : std::nullopt, c.withheld);
  }
}

const std::string kConnectionPage = TOVRA_LOCAL_PAGE_ORIGIN "/index.html?volver=";
const std::string kSession = "https://tovra.app/api/desktop/session?code=c0de&verifier=v3r1f13r";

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
        FailureCase{TOVRA_LOCAL_PAGE_ORIGIN "/index.html", LoadError::cannot_connect, std::nullopt, ""},
        FailureCase{"about:blank", LoadError::cannot_connect, std::nullopt, ""},
        FailureCase{"not a url", LoadError::cannot_connect, std::nullopt, ""},
        FailureCase{"", LoadError::disconnected, std::nullopt, ""},
        // The session address, however its load began: the line names it
        // without its query, and the page returns to the web URL.
        FailureCase{kSession, LoadError::cannot_connect, kConnectionPage + "https%3A%2F%2Ftovra.app%2Fapp",
                    "[desktop] https://tovra.app/api/desktop/session did not load (12)\n", true, kSession},
        FailureCase{kSession, LoadError::connection_reset, kConnectionPage + "https%3A%2F%2Ftovra.app%2Fapp",
                    "[desktop] https://tovra.app/api/desktop/session did not load (10)\n", false, kSession},
        FailureCase{"HTTPS://Tovra.App/api/desktop/session?code=a#b", LoadError::timed_out,
                    kConnectionPage + "https%3A%2F%2Ftovra.app%2Fapp",
                    "[desktop] https://tovra.app/api/desktop/session did not load (7)\n", false,
                    "https://tovra.app/api/desktop/session?code=a#b"},
        // Where a secret load was redirected to: it may carry the secret too.
        FailureCase{"https://tovra.app/bienvenida?token=t#f", LoadError::disconnected,
                    kConnectionPage + "https%3A%2F%2Ftovra.app%2Fapp",
                    "[desktop] https://tovra.app/bienvenida did not load (11)\n", true,
                    "https://tovra.app/bienvenida?token=t#f"},
        // Left alone as before: not a network failure, or not the web app.
        FailureCase{kSession, LoadError::cancelled, std::nullopt, "", true},
        FailureCase{"https://other.app/api/desktop/session?code=c", LoadError::cannot_connect, std::nullopt, "",
                    true}),
    [](const testing::TestParamInfo<FailureCase>& param_info) { return cases::name(param_info.index, describe(param_info.param)); });

class OnPageLoadFailed : public testing::Test {
 protected:
  OnPageLoadFailed() : app_(make_builder()) {
    EXPECT_TRUE(shell::fake::open_main_window(app_).ok());
    auto watcher = [this](shell::WebView& view, const shell::LoadFailure& failure) {
      on_page_load_failed(app_, view, failure);
    };
    EXPECT_TRUE(app_.webview("main")->watch_load_failures(watcher).ok());
  }
  static shell::AppBuilder make_builder() {
    shell::AppBuilder builder;
    builder.manage(signin::PendingCompletion{});
    return builder;
  }
  void fail(const shell::LoadFailure& failure) { app_.fake_webview("main")->fail_load(failure); }

  shell::fake::FakeApp app_;
};

TEST_F(OnPageLoadFailed, SendsTheViewToTheConnectionPageEachTime) {
  std::string page = web_url().origin().serialize() + "/tablero";
  std::string fallback = TOVRA_LOCAL_PAGE_ORIGIN "/index.html?volver=" + url::form_urlencode(page);
  testing::internal::CaptureStderr();
  fail({page, LoadError::connection_reset, "reset"});
  fail({page, LoadError::cancelled, "cancelled"});
  fail({page, LoadError::connection_reset, "reset"});
  std::string line = "[desktop] " + page + " did not load (10)\n";
  EXPECT_EQ(testing::internal::GetCapturedStderr(), line + line);
  EXPECT_EQ(app_.calls_starting_with("view main navigate"),
            (std::vector<std::string>{"view main navigate " + fallback, "view main navigate " + fallback}));
  EXPECT_EQ(app_.state<signin::PendingCompletion>().take(), std::nullopt);

  // A navigation that cannot start is dropped without a line.
  app_.make_fail("view main navigate");
  testing::internal::CaptureStderr();
  fail({page, LoadError::connection_reset, "reset"});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
}

TEST_F(OnPageLoadFailed, KeepsTheLatestSecretInMemoryAndShowsThePageOnlyTheWebUrl) {
  const std::string origin = web_url().origin().serialize();
  const std::string first = origin + "/api/desktop/session?code=one&verifier=first";
  const std::string second = origin + "/api/desktop/session?code=two&verifier=second";
  const std::string fallback = TOVRA_LOCAL_PAGE_ORIGIN "/index.html?volver=" + url::form_urlencode(web_url().href());
  testing::internal::CaptureStderr();
  fail({first, LoadError::cannot_connect, "refused", true});
  fail({second, LoadError::cannot_connect, "refused", true});
  std::string line = "[desktop] " + origin + "/api/desktop/session did not load (12)\n";
  EXPECT_EQ(testing::internal::GetCapturedStderr(), line + line);
  EXPECT_EQ(app_.calls_starting_with("view main navigate"),
            (std::vector<std::string>{"view main navigate " + fallback, "view main navigate " + fallback}));
  EXPECT_EQ(app_.fake_webview("main")->address(), fallback);
  auto held = app_.state<signin::PendingCompletion>().take();
  ASSERT_TRUE(held.has_value());
  EXPECT_EQ(held->href(), second);
}

}  // namespace
}  // namespace tovra::navigation
