// The setup step against the fake shell: the window and views with their
// options, the order of the steps, which failures stop it, and the hook that
// lays the views out again.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "app/bridge_script.h"
#include "app/main_window.h"
#include "app/setup.h"
#include "config/page_store.h"
#include "config/web_url.h"
#include "navigation/navigation_policy.h"
#include "tovra/shell/fake.h"
#include "tovra/testing/local_page_origin.h"

namespace tovra {
namespace {

using shell::fake::FakeApp;
using shell::fake::make_monitor;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

const SetupSettings kSettings{"Tovra", "0.1.0", "linux", "https://tovra.app"};

std::unique_ptr<FakeApp> make_app(shell::fake::Screen screen = {{make_monitor(1920, 1080, 40)}, 1.0}) {
  shell::AppBuilder builder;
  builder.setup([](shell::App& app) { return setup(app, kSettings); });
  return std::make_unique<FakeApp>(std::move(builder), std::move(screen));
}

TEST(Setup, BuildsTheWindowAndViewsInOrder) {
  auto app = make_app();
  ASSERT_TRUE(app->start().ok());
  EXPECT_THAT(app->calls(),
              ElementsAre("setup", "create_window main", "add_webview main", "add_webview titlebar",
                          "view titlebar set_position 0,0", "view titlebar set_size 1440x32",
                          "view main set_position 0,32", "view main set_size 1440x868",
                          "window main set_resizable true", "view main watch_load_failures",
                          "view main set_focus", "window main on_event"));
}

TEST(Setup, WindowAndViewOptions) {
  auto app = make_app();
  ASSERT_TRUE(app->start().ok());

  const auto& window = app->fake_window("main")->options();
  EXPECT_EQ(window.title, "Tovra");
  EXPECT_EQ(window.inner_size.width, 1440);
  EXPECT_EQ(window.inner_size.height, 900);
  ASSERT_TRUE(window.min_inner_size.has_value());
  EXPECT_EQ(window.min_inner_size->width, 960);
  EXPECT_EQ(window.min_inner_size->height, 600);
  EXPECT_FALSE(window.decorations);
  EXPECT_TRUE(window.shadow);
  EXPECT_TRUE(window.center);
  EXPECT_TRUE(window.visible);
  EXPECT_TRUE(window.resizable);

  const std::string engine_arguments =
      "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection --force_high_performance_gpu "
      "--autoplay-policy=no-user-gesture-required";
  const auto& bar = app->fake_webview("titlebar")->options();
  EXPECT_EQ(bar.first_page, "titlebar.html");
  EXPECT_EQ(bar.first_page_after, "main");  // the connection page first
  EXPECT_FALSE(bar.hardware_acceleration);
  EXPECT_EQ(bar.engine_arguments, engine_arguments);
  EXPECT_FALSE(bar.drag_drop);
  EXPECT_TRUE(bar.drag_regions);
  EXPECT_TRUE(bar.command_bridge);
  EXPECT_TRUE(bar.main_frame_scripts.empty());
  EXPECT_FALSE(bar.on_navigation || bar.on_new_window || bar.on_page_load);
  EXPECT_FALSE(bar.downloads || bar.on_authenticate);  // the title bar downloads nothing and asks for nothing

  const auto& content = app->fake_webview("main")->options();
  EXPECT_EQ(content.first_page, "index.html");
  EXPECT_TRUE(content.hardware_acceleration);
  EXPECT_EQ(app->fake_webview("main")->address(), TOVRA_LOCAL_PAGE_ORIGIN "/index.html");
  EXPECT_EQ(content.engine_arguments, engine_arguments);
  EXPECT_TRUE(content.drag_drop);  // files dropped on the web app reach its page
  ASSERT_TRUE(content.features.has_value());
  EXPECT_TRUE(content.features->decide && content.features->prompt && content.features->notification_pressed &&
              content.features->full_screen);
  EXPECT_THAT(content.features->notification_origins, ElementsAre("https://tovra.app"));
  ASSERT_TRUE(content.spelling_languages);
  EXPECT_THAT(content.spelling_languages({"en_US"}), ElementsAre("es_ES", "es", "en_US"));
  EXPECT_FALSE(bar.features.has_value() || bar.spelling_languages);
  EXPECT_FALSE(content.drag_regions);  // the web app's own markup moves nothing
  EXPECT_FALSE(content.command_bridge);  // granted nothing
  EXPECT_FALSE(content.background_throttling);
  EXPECT_TRUE(content.pause_local_pages_unseen);
  EXPECT_FALSE(bar.pause_local_pages_unseen);  // a still strip: nothing to pause
  EXPECT_TRUE(content.downloads && content.downloads->allow && content.downloads->file_name &&
              content.downloads->saved);
  EXPECT_TRUE(content.on_authenticate);
  EXPECT_THAT(content.main_frame_scripts,
              ElementsAre("window.__TOVRA_DESKTOP__ = Object.freeze({ version: \"0.1.0\", platform: "
                          "\"linux\", webUrl: \"https://tovra.app\" });"));
  for (const auto* view : {&bar, &content}) {
    EXPECT_EQ(view->position.x, 0);
    EXPECT_EQ(view->position.y, 0);
    EXPECT_EQ(view->size.width, 1);
    EXPECT_EQ(view->size.height, 1);
  }
  EXPECT_TRUE(app->fake_webview("main")->focused());
  EXPECT_TRUE(app->fake_window("main")->resizable());
  EXPECT_TRUE(content.browser_keys);
  EXPECT_FALSE(bar.browser_keys);  // a reload or zoom would break the strip
  EXPECT_TRUE(content.context_menu);
  EXPECT_FALSE(bar.context_menu);
}

// Each view shows its page's own colour until the page paints, and the window
// the content view's, so that the window never flashes another colour.
TEST(Setup, TheWindowAndViewsTakeTheirPagesBackgrounds) {
  auto app = make_app();
  ASSERT_TRUE(app->start().ok());
  auto css = [](const std::optional<shell::Rgb>& colour) {
    if (!colour) return std::string("none");
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", colour->red, colour->green, colour->blue);
    return std::string(text);
  };
  const auto title_bar_page = config::embedded_pages().get("/titlebar.html");
  const auto connection_page = config::embedded_pages().get("/index.html");
  ASSERT_TRUE(title_bar_page && connection_page);
  EXPECT_THAT(*title_bar_page, HasSubstr("--bar: " + css(app->fake_webview("titlebar")->options().background) + ";"));
  EXPECT_THAT(*title_bar_page, HasSubstr("background: var(--bar)"));
  const std::string night = css(app->fake_webview("main")->options().background);
  EXPECT_THAT(*connection_page, HasSubstr("--night-950: " + night + ";"));
  EXPECT_THAT(*connection_page, HasSubstr("background-color: var(--night-950)"));
  EXPECT_EQ(css(app->fake_window("main")->options().background), night);
}

// The origins handed to the backend, which stops every other top-level page
// load before it is sent, must be exactly the web addresses the navigation
// policy keeps in the window.
TEST(Setup, TheContentViewNamesTheOriginsWhosePagesStay) {
  const auto dev_server = url::Url::parse("http://localhost:5173/app/");
  ASSERT_TRUE(dev_server);
  shell::AppBuilder builder;
  builder.setup([&](shell::App& app) { return setup(app, kSettings, *dev_server); });
  FakeApp app(std::move(builder), {{make_monitor(1920, 1080, 40)}, 1.0});
  ASSERT_TRUE(app.start().ok());
  EXPECT_TRUE(app.fake_webview("titlebar")->options().top_level_origins.empty());
  const auto& origins = app.fake_webview("main")->options().top_level_origins;
  EXPECT_THAT(origins, ElementsAre("https://tovra.app", TOVRA_LOCAL_PAGE_ORIGIN "", "http://localhost:5173"));
  // Connected ahead: the web app, which the connection page pings, alone.
  EXPECT_EQ(app.fake_webview("main")->options().preconnect, "https://tovra.app");
  EXPECT_EQ(app.fake_webview("titlebar")->options().preconnect, "");

  for (const char* text : {"https://tovra.app/x?y#z", "https://TOVRA.app:443/", "https://user@tovra.app/",
                           "http://tovra.app/", "https://tovra.app:8443/", "https://www.tovra.app/",
                           "https://tovra.app.evil.test/", "http://localhost:5173/other", "http://localhost:5174/",
                           "https://localhost:5173/", "http://tovra.localhost/index.html",
                           "https://tovra.localhost/", "http://tovra.localhost:8080/",
                           "https://accounts.google.com/o/oauth2/auth", "http://127.0.0.1/"}) {
    auto address = url::Url::parse(text);
    ASSERT_TRUE(address) << text;
    bool listed = std::find(origins.begin(), origins.end(), address->origin().serialize()) != origins.end();
    bool stays = navigation::decide_navigation(*address, web_url(), *dev_server) ==
                 navigation::NavigationDecision::stay;
    EXPECT_EQ(listed, stays) << text;
  }
}

TEST(Setup, FitsTheWindowBeforeTheFirstLayout) {
  auto app = make_app({{make_monitor(1280, 800, 40)}, 1.0});
  ASSERT_TRUE(app->start().ok());
  EXPECT_THAT(app->calls_starting_with("window main"),
              ElementsAre("window main set_size 1152x684", "window main center", "window main maximize",
                          "window main set_resizable true", "window main on_event"));
  // The layout already sees the maximized window.
  EXPECT_EQ(app->fake_webview("main")->size(), (shell::PhysicalSize{1280, 760 - 32}));
}

TEST(Setup, StopsWhenTheWindowOrAViewCannotBeMade) {
  const struct {
    const char* failing;
    const char* last_call;
  } cases[] = {
      {"create_window main", "create_window main"},
      {"add_webview titlebar", "add_webview titlebar"},
      {"add_webview main", "add_webview main"},
      {"window main set_resizable", "window main set_resizable true"},
  };
  for (const auto& c : cases) {
    auto app = make_app();
    app->make_fail(c.failing);
    auto status = app->start();
    EXPECT_FALSE(status.ok()) << c.failing;
    EXPECT_THAT(status.error(), ::testing::HasSubstr(std::string(c.failing) + " failed"));
    EXPECT_EQ(app->calls().back(), c.last_call) << c.failing;
  }
}

TEST(Setup, BestEffortStepsDoNotStopIt) {
  for (const char* failing : {"view main set_focus", "window main on_event", "window main inner_size",
                              "window main current_monitor", "view titlebar set_size"}) {
    auto app = make_app();
    app->make_fail(failing);
    EXPECT_TRUE(app->start().ok()) << failing;
    EXPECT_EQ(app->calls().back(), "window main on_event") << failing;
  }
}

TEST(Setup, ResizeAndScaleChangesLayTheViewsOutAgain) {
  auto app = make_app();
  ASSERT_TRUE(app->start().ok());
  auto& window = *app->fake_window("main");
  auto& bar = *app->fake_webview("titlebar");
  auto& content = *app->fake_webview("main");
  app->process_events();
  app->clear_calls();

  window.user_resize({1000, 700});
  app->process_events();
  EXPECT_EQ(bar.size(), (shell::PhysicalSize{1000, 32}));
  EXPECT_EQ(content.position(), (shell::PhysicalPosition{0, 32}));
  EXPECT_EQ(content.size(), (shell::PhysicalSize{1000, 668}));

  // The hook reads the window's scale, not the number the event carries.
  window.change_scale_factor(1.5);
  app->process_events();
  EXPECT_EQ(bar.size(), (shell::PhysicalSize{1000, 48}));
  EXPECT_EQ(content.size(), (shell::PhysicalSize{1000, 652}));

  // Minimized: the views keep their bounds; restored: laid out again.
  app->clear_calls();
  ASSERT_TRUE(window.minimize().ok());
  app->process_events();
  EXPECT_THAT(app->calls(), ElementsAre("window main minimize"));
  ASSERT_TRUE(window.unminimize().ok());
  app->process_events();
  EXPECT_THAT(app->calls(), ElementsAre("window main minimize", "window main unminimize",
                                        "view titlebar set_position 0,0", "view titlebar set_size 1000x48",
                                        "view main set_position 0,48", "view main set_size 1000x652"));

  // Other events leave the views alone.
  app->clear_calls();
  shell::WindowEvent moved;
  moved.kind = shell::WindowEvent::Kind::moved;
  window.fire(moved);
  shell::WindowEvent focused;
  focused.kind = shell::WindowEvent::Kind::focused;
  window.fire(focused);
  EXPECT_THAT(app->calls(), ElementsAre());
}

TEST(Setup, EachViewComesBackWhenItsWebProcessEnds) {
  auto app = make_app();
  ASSERT_TRUE(app->start().ok());
  auto* content = app->fake_webview("main");
  auto page = url::Url::parse(web_url().origin().serialize() + "/tablero");
  ASSERT_TRUE(page);
  ASSERT_TRUE(content->navigate(*page).ok());
  app->clear_calls();

  testing::internal::CaptureStderr();
  app->fake_webview("titlebar")->end_process();
  content->end_process(shell::ProcessEndReason::out_of_memory);
  testing::internal::GetCapturedStderr();
  EXPECT_THAT(app->calls(),
              ElementsAre("view titlebar navigate " TOVRA_LOCAL_PAGE_ORIGIN "/titlebar.html",
                          "view main navigate " TOVRA_LOCAL_PAGE_ORIGIN "/index.html?volver=" +
                              url::form_urlencode(page->href())));
}

}  // namespace
}  // namespace tovra
