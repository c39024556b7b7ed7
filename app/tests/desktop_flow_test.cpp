// A whole desktop sign-in through the program's own startup wiring, against
// the fake shell: the content view is sent to the sign-in host, the browser
// gets the challenge, a later launch brings the link back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/run.h"
#include "config/web_url.h"
#include "signin/pkce.h"
#include "tovra/shell/fake.h"
#include "tovra/testing/local_page_origin.h"
#include "tovra/testing/system.h"
#include "window/window_state_file.h"

namespace tovra::signin {
namespace {

using shell::fake::FakeApp;

TEST(DesktopFlow, SignInFromNavigationToCompletionWithoutLeakingTheVerifier) {
  const std::filesystem::path home = ::tovra::testing::use_fresh_config_home();
  ASSERT_EQ(*window::window_state_directory("com.tovra.desktop"), home / "com.tovra.desktop");

  auto startup = build_startup();
  ASSERT_TRUE(startup.ok()) << startup.error();
  FakeApp app(make_app_builder(*startup), {{shell::fake::make_monitor(1920, 1080)}, 1.0});
  ASSERT_TRUE(app.start().ok());
  auto& content = *app.fake_webview("main");
  auto& opener = *app.service<shell::fake::RecordingOpener>();

  ::testing::internal::CaptureStderr();
  auto google = url::Url::parse("https://accounts.google.com/o/oauth2/v2/auth?client_id=x");
  ASSERT_TRUE(google.ok());
  EXPECT_FALSE(content.request_navigation(*google));
  ASSERT_EQ(opener.opened.size(), 1u);
  const std::string prefix = web_url().origin().serialize() + "/desktop/login?challenge=";
  ASSERT_TRUE(opener.opened[0].starts_with(prefix)) << opener.opened[0];
  const std::string challenge = opener.opened[0].substr(prefix.size());

  app.clear_calls();
  auto* guard = app.service<shell::fake::FakeSingleInstanceGuard>();
  guard->hand_off(app, {{"tovra", "tovra://auth?code=one-time"}, "/"});
  const std::string session_prefix = web_url().origin().serialize() + "/api/desktop/session?code=one-time&verifier=";
  ASSERT_TRUE(content.address().starts_with(session_prefix)) << content.address();
  const std::string verifier = content.address().substr(session_prefix.size());
  EXPECT_EQ(s256_challenge(verifier), challenge);
  // The session address stays in the window: it is the web app's own.
  auto session = url::Url::parse(content.address());
  ASSERT_TRUE(session.ok());
  EXPECT_TRUE(content.request_navigation(*session));

  // The same link again: one line, no second request.
  guard->hand_off(app, {{"tovra", "tovra://auth?code=one-time"}, "/"});
  EXPECT_EQ(app.calls_starting_with("view main navigate").size(), 1u);
  std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(errors, "[desktop] sign-in link without a sign-in in progress\n");
  EXPECT_EQ(errors.find(verifier), std::string::npos);
  EXPECT_EQ(errors.find("one-time"), std::string::npos);

  app.end_loop();
  EXPECT_TRUE(std::filesystem::exists(home / "com.tovra.desktop" / ".window-state.json"));
}

TEST(DesktopFlow, ALinkWhileTheWebAppIsDownCompletesOnceItAnswersWithoutShowingTheSecret) {
  ::tovra::testing::use_fresh_config_home();
  auto startup = build_startup();
  ASSERT_TRUE(startup.ok()) << startup.error();
  FakeApp app(make_app_builder(*startup), {{shell::fake::make_monitor(1920, 1080)}, 1.0});
  ASSERT_TRUE(app.start().ok());
  auto& content = *app.fake_webview("main");
  const std::string origin = web_url().origin().serialize();

  ::testing::internal::CaptureStderr();
  auto google = url::Url::parse("https://accounts.google.com/o/oauth2/v2/auth");
  ASSERT_TRUE(google.ok());
  EXPECT_FALSE(content.request_navigation(*google));
  app.service<shell::fake::FakeSingleInstanceGuard>()->hand_off(app, {{"tovra", "tovra://auth?code=c0de"}, "/"});
  const std::string session = content.address();
  ASSERT_TRUE(session.starts_with(origin + "/api/desktop/session?code=c0de&verifier=")) << session;
  const std::string verifier = session.substr(session.find("verifier=") + 9);

  // The web app cannot be reached: the connection page returns to the web URL.
  content.fail_load({session, shell::LoadError::cannot_connect, "refused", true});
  const std::string connection_page =
      TOVRA_LOCAL_PAGE_ORIGIN "/index.html?volver=" + url::form_urlencode(web_url().href());
  EXPECT_EQ(content.address(), connection_page);

  // It answers again: the connection page heads for the web URL, and the
  // session address goes instead, once, as a secret.
  app.clear_calls();
  EXPECT_FALSE(content.request_navigation(web_url()));
  EXPECT_EQ(app.calls_starting_with("view main navigate"),
            std::vector<std::string>{"view main navigate " + session + " no-store"});
  auto loaded = url::Url::parse(session);
  ASSERT_TRUE(loaded.ok());
  EXPECT_TRUE(content.request_navigation(*loaded));
  EXPECT_TRUE(content.request_navigation(web_url()));
  EXPECT_EQ(app.calls_starting_with("view main navigate").size(), 1u);

  std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(errors, "[desktop] " + origin + "/api/desktop/session did not load (12)\n");
  EXPECT_EQ(connection_page.find(verifier), std::string::npos);
  app.end_loop();
}

TEST(DesktopFlow, OnlyTheTitleBarsLocalPageMayCallWindowCommands) {
  ::tovra::testing::use_fresh_config_home();
  auto startup = build_startup();
  ASSERT_TRUE(startup.ok());
  FakeApp app(make_app_builder(*startup), {{shell::fake::make_monitor(1920, 1080)}, 1.0});
  ASSERT_TRUE(app.start().ok());

  auto from = [](std::string view, std::string page) {
    return shell::InvokeRequest{"toggle_maximize", "main", std::move(view), std::move(page), true, "{}"};
  };
  EXPECT_FALSE(app.invoke(from("main", "https://tovra.app/")).ok());
  EXPECT_FALSE(app.fake_window("main")->maximized());
  EXPECT_TRUE(app.invoke(from("titlebar", TOVRA_LOCAL_PAGE_ORIGIN "/titlebar.html")).ok());
  EXPECT_TRUE(app.fake_window("main")->maximized());
}

}  // namespace
}  // namespace tovra::signin
