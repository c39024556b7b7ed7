// The navigation decisions as a table, then the effects of the hooks on a fake
// application: what reaches the opener and what starts a sign-in.
#include "navigation/navigation_policy.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "config/web_url.h"
#include "opener/open_in_browser.h"
#include "signin/pending_completion.h"
#include "signin/pending_login.h"
#include "tovra/shell/fake.h"
#include "tovra/shell/local_pages.h"
#include "tovra/testing/case_name.h"
#include "tovra/testing/local_page_origin.h"

namespace tovra::navigation {
namespace {

using D = NavigationDecision;

url::Url parse(const std::string& text) {
  auto parsed = url::Url::parse(text);
  EXPECT_TRUE(parsed.ok()) << text;
  return *parsed;
}

struct Case {
  std::string target;
  NavigationDecision expected;
};

// What the case is about, for its name and for failures.
std::string describe(const Case& c) { return c.target; }
void PrintTo(const Case& c, std::ostream* out) { *out << describe(c); }

class DecideNavigation : public testing::TestWithParam<Case> {};

TEST_P(DecideNavigation, FirstApplicableRuleDecides) {
  const auto& c = GetParam();
  EXPECT_EQ(decide_navigation(parse(c.target), parse("https://tovra.app"), std::nullopt), c.expected)
      << c.target;
}

// Windows serves the local pages over plain http.
constexpr bool kLocalOverHttp = shell::kLocalPageScheme == "http";

INSTANTIATE_TEST_SUITE_P(
    Table, DecideNavigation,
    testing::Values(
        // The web app's own pages, whatever the path, query and fragment.
        Case{"https://tovra.app", D::stay}, Case{"https://tovra.app/a/b?x=1&y#frag", D::stay},
        Case{"https://tovra.app:443/login", D::stay}, Case{"HTTPS://TOVRA.APP/", D::stay},
        Case{"https://tovra.app/api/desktop/session?code=c&verifier=v", D::stay},
        // Same host under another scheme or port, or a subdomain: not the web app.
        Case{"http://tovra.app/", D::open_in_browser}, Case{"https://tovra.app:8443/", D::open_in_browser},
        Case{"https://www.tovra.app/", D::open_in_browser}, Case{"wss://tovra.app/", D::open_in_browser},
        // Local pages: their scheme with their host (on Windows plain http on
        // the default port). Either one alone is some other address (the
        // host name under another scheme reaches local services).
        Case{TOVRA_LOCAL_PAGE_ORIGIN "/index.html", D::stay},
        Case{TOVRA_LOCAL_PAGE_ORIGIN "/index.html?volver=https%3A%2F%2Ftovra.app%2Fx", D::stay},
        Case{TOVRA_LOCAL_PAGE_ORIGIN "/titlebar.html", D::stay},
        Case{"TOVRA-APP://tovra.localhost/", kLocalOverHttp ? D::open_in_browser : D::stay},
        Case{"tovra-app://elsewhere/", D::open_in_browser},
        Case{TOVRA_LOCAL_PAGE_ORIGIN ".evil.example/", D::open_in_browser},
        Case{"http://tovra.localhost/index.html", kLocalOverHttp ? D::stay : D::open_in_browser},
        Case{"http://tovra.localhost:8080/index.html", D::open_in_browser},
        Case{"https://tovra.localhost/", D::open_in_browser}, Case{"ws://tovra.localhost/", D::open_in_browser},
        Case{"http://tovra.localhost.evil.example/", D::open_in_browser},
        // about: and data: documents, and blobs of the web app.
        Case{"about:blank", D::stay}, Case{"ABOUT:blank", D::stay}, Case{"about:srcdoc", D::stay},
        Case{"data:text/html,<p>hi</p>", D::stay}, Case{"blob:https://tovra.app/8c3d", D::stay},
        Case{"blob:https://evil.example/8c3d", D::open_in_browser},
        // The sign-in host, under any scheme, port, path and query.
        Case{"https://accounts.google.com/o/oauth2/v2/auth?client_id=x", D::start_sign_in},
        Case{"http://accounts.google.com:8080/", D::start_sign_in},
        Case{"ftp://accounts.google.com/", D::start_sign_in},
        Case{"https://ACCOUNTS.google.COM/", D::start_sign_in},
        Case{"https://user:pw@accounts.google.com/#f", D::start_sign_in},
        // Everything else, including other hosts of the same company.
        Case{"https://mail.google.com/", D::open_in_browser}, Case{"https://google.com/", D::open_in_browser},
        Case{"https://accounts.google.com.evil.example/", D::open_in_browser},
        Case{"mailto:ayuda@tovra.app", D::open_in_browser}, Case{"tel:+34600000000", D::open_in_browser},
        Case{"file:///etc/passwd", D::open_in_browser}, Case{"javascript:alert(1)", D::open_in_browser},
        Case{"otherapp://do/something", D::open_in_browser}),
    [](const testing::TestParamInfo<Case>& param_info) { return cases::name(param_info.index, describe(param_info.param)); });

TEST(DecideNavigationTest, WebUrlWithPathStillKeepsItsWholeOrigin) {
  auto web = parse("https://tovra.app/app/?q=1#x");
  EXPECT_EQ(decide_navigation(parse("https://tovra.app/other"), web, std::nullopt), D::stay);
}

TEST(DecideNavigationTest, DevelopmentServerOriginStaysOnlyWhenConfigured) {
  auto web = parse("https://tovra.app");
  auto dev = std::optional<url::Url>(parse("http://localhost:5173/"));
  EXPECT_EQ(decide_navigation(parse("http://localhost:5173/x?y"), web, dev), D::stay);
  EXPECT_EQ(decide_navigation(parse("http://localhost:5174/x"), web, dev), D::open_in_browser);
  EXPECT_EQ(decide_navigation(parse("http://localhost:5173/x"), web, std::nullopt), D::open_in_browser);
  // Without it, the same target is judged by the later rules.
  auto dev_on_sign_in_host = std::optional<url::Url>(parse("https://accounts.google.com"));
  EXPECT_EQ(decide_navigation(parse("https://accounts.google.com/"), web, dev_on_sign_in_host), D::stay);
}

TEST(SameOriginTest, OpaqueOriginsEqualNothing) {
  auto data = parse("data:text/plain,x");
  EXPECT_FALSE(is_same_origin(data, data));
  EXPECT_TRUE(is_same_origin(parse("https://tovra.app:443/a"), parse("https://tovra.app/b")));
  EXPECT_FALSE(is_same_origin(parse("http://tovra.app/"), parse("https://tovra.app/")));
}

}  // namespace
}  // namespace tovra::navigation

// The hooks bound to a fake application: what reaches the opener, what starts
// a sign-in, and what never leaves the window.
namespace tovra::navigation {
namespace {

using shell::fake::FakeApp;
using shell::fake::RecordingOpener;

class Hooks : public testing::Test {
 protected:
  Hooks() : app_(make_builder()) {}
  static shell::AppBuilder make_builder() {
    shell::AppBuilder builder;
    builder.service(std::make_unique<RecordingOpener>());
    builder.manage(signin::PendingLogin{});
    builder.manage(signin::PendingCompletion{});
    return builder;
  }
  RecordingOpener& opener() { return *app_.service<RecordingOpener>(); }
  std::string web(const std::string& path) { return web_url().origin().serialize() + path; }

  FakeApp app_;
};

TEST_F(Hooks, PolicyStaysOpensOrStartsTheSignIn) {
  struct HookCase {
    std::string target;
    bool stays;
    std::vector<std::string> opened;
    bool sign_in_pending;
  };
  const std::vector<HookCase> cases = {
      {web("/inicio?x=1#y"), true, {}, false},
      {TOVRA_LOCAL_PAGE_ORIGIN "/index.html?volver=x", true, {}, false},
      {"about:blank", true, {}, false},
      {"https://example.com/a b", false, {"https://example.com/a%20b"}, false},
      {"mailto:ayuda@tovra.app", false, {"mailto:ayuda@tovra.app"}, false},
      {"https://accounts.google.com/o/oauth2/v2/auth?redirect_uri=x", false, {}, true},
  };
  for (const auto& c : cases) {
    opener().opened.clear();
    (void)app_.state<signin::PendingLogin>().take();
    auto target = url::Url::parse(c.target);
    ASSERT_TRUE(target.ok()) << c.target;
    EXPECT_EQ(navigation_policy(app_, *target), c.stays) << c.target;
    if (c.sign_in_pending) {
      // Only the web app's own sign-in page goes out; the sign-in host's address does not.
      ASSERT_EQ(opener().opened.size(), 1u) << c.target;
      EXPECT_TRUE(opener().opened[0].starts_with(web("/desktop/login?challenge="))) << opener().opened[0];
    } else {
      EXPECT_EQ(opener().opened, c.opened) << c.target;
    }
    EXPECT_EQ(app_.state<signin::PendingLogin>().take().has_value(), c.sign_in_pending) << c.target;
  }
}

TEST_F(Hooks, AWaitingCompletionGoesFirstWhenTheViewHeadsForTheWebApp) {
  ASSERT_TRUE(shell::fake::open_main_window(app_).ok());
  auto held = url::Url::parse(web("/api/desktop/session?code=c&verifier=v"));
  ASSERT_TRUE(held.ok());
  app_.state<signin::PendingCompletion>().replace(*held);
  // Local pages and other sites leave it waiting.
  for (const std::string& other : {std::string(TOVRA_LOCAL_PAGE_ORIGIN "/index.html?volver=x"),
                                   std::string("about:blank"), std::string("https://example.com/")}) {
    auto target = url::Url::parse(other);
    ASSERT_TRUE(target.ok());
    (void)navigation_policy(app_, *target);
  }
  EXPECT_TRUE(app_.calls_starting_with("view main navigate").empty());

  auto start = url::Url::parse(web("/"));
  ASSERT_TRUE(start.ok());
  EXPECT_FALSE(navigation_policy(app_, *start));
  EXPECT_EQ(app_.calls_starting_with("view main navigate"),
            std::vector<std::string>{"view main navigate " + held->href() + " no-store"});
  // Its own load, and every later page, goes ahead.
  EXPECT_TRUE(navigation_policy(app_, *held));
  EXPECT_TRUE(navigation_policy(app_, *start));
  EXPECT_EQ(app_.calls_starting_with("view main navigate").size(), 1u);
}

TEST_F(Hooks, OnlyWebAndContactAddressesReachTheOpener) {
  struct SchemeCase {
    std::string target;
    bool reaches_opener;
  };
  for (const auto& c : std::vector<SchemeCase>{{"https://example.com/", true},
                                         {"http://example.com/", true},
                                         {"mailto:a@b.c", true},
                                         {"tel:+34600000000", true},
                                         {"file:///etc/passwd", false},
                                         {"FILE:///etc/passwd", false},
                                         {"javascript:alert(1)", false},
                                         {"otherapp://run?cmd=x", false},
                                         {"smb://server/share", false},
                                         {"blob:https://example.com/1", false},
                                         {"ftp://example.com/", false}}) {
    opener().opened.clear();
    auto target = url::Url::parse(c.target);
    ASSERT_TRUE(target.ok()) << c.target;
    testing::internal::CaptureStderr();
    bool stays = navigation_policy(app_, *target);
    auto refused_window = new_window_rule(app_, *target);
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(stays) << c.target;
    EXPECT_EQ(refused_window, shell::NewWindowResponse::deny) << c.target;
    EXPECT_EQ(opener().opened.size(), c.reaches_opener ? 2u : 0u) << c.target;
    if (!c.reaches_opener) {
      std::string line = "[desktop] will not open a " + std::string(target->scheme()) +
                         ": address outside the window\n";
      EXPECT_EQ(errors, line + line) << c.target;
    }
  }
}

TEST_F(Hooks, NewWindowsAlwaysGoToTheBrowserUnchanged) {
  for (const std::string& address : {web("/tablero"), std::string("https://accounts.google.com/signin")}) {
    opener().opened.clear();
    auto requested = url::Url::parse(address);
    ASSERT_TRUE(requested.ok());
    EXPECT_EQ(new_window_rule(app_, *requested), shell::NewWindowResponse::deny);
    EXPECT_EQ(opener().opened, std::vector<std::string>{requested->href()});
  }
  // A new window never starts the desktop sign-in.
  EXPECT_FALSE(app_.state<signin::PendingLogin>().take().has_value());
}

TEST_F(Hooks, OpenerFailureIsOneLineNamingTheAddress) {
  opener().failure = "no default handler for this type";
  auto target = url::Url::parse("https://example.com/x?y=1");
  ASSERT_TRUE(target.ok());
  testing::internal::CaptureStderr();
  EXPECT_FALSE(navigation_policy(app_, *target));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[desktop] could not open https://example.com/x?y=1: no default handler for this type\n");
}

TEST(OpenInBrowser, WithoutOpenerServiceLogsInsteadOfCrashing) {
  FakeApp app{shell::AppBuilder{}};
  testing::internal::CaptureStderr();
  opener::open_in_browser(app, "https://example.com/");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[desktop] could not open https://example.com/: no opener service\n");
}

}  // namespace
}  // namespace tovra::navigation
