// What the content view's page gets from the window: full screen over the
// whole screen and back to exactly the earlier placement, and a pressed
// notification that brings the window back. Through the setup step's own
// hooks, against the fake shell.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/full_screen.h"
#include "app/setup.h"
#include "tovra/shell/fake.h"

namespace tovra {
namespace {

using shell::fake::FakeApp;
using shell::fake::make_monitor;
using ::testing::Contains;

std::unique_ptr<FakeApp> started_app() {
  shell::AppBuilder builder;
  builder.setup([](shell::App& app) { return setup(app, {"Tovra", "0.1.0", "linux", "https://tovra.app"}); });
  auto app = std::make_unique<FakeApp>(std::move(builder), shell::fake::Screen{{make_monitor(1920, 1080, 40)}, 1.0});
  EXPECT_TRUE(app->start().ok());
  return app;
}

struct Parts {
  shell::fake::FakeWindow& window;
  shell::fake::FakeWebView& bar;
  shell::fake::FakeWebView& content;
  const shell::FeatureRules& features;
};

Parts parts_of(FakeApp& app) {
  auto& content = *app.fake_webview("main");
  return {*app.fake_window("main"), *app.fake_webview("titlebar"), content, *content.options().features};
}

TEST(FullScreen, CoversTheScreenAndReturnsToTheSamePlace) {
  auto app = started_app();
  auto [window, bar, content, features] = parts_of(*app);
  ASSERT_TRUE(window.set_position({100, 60}).ok());
  ASSERT_TRUE(window.set_size({1200, 800}).ok());
  app->process_events();

  features.full_screen(content, true);
  app->process_events();
  EXPECT_TRUE(window.fullscreen());
  EXPECT_EQ(bar.size().height, 0u);
  EXPECT_EQ(content.position().y, 0);
  EXPECT_EQ(content.size().width, 1920u);
  EXPECT_EQ(content.size().height, 1080u);

  // A second element, and a desktop that changes the normal size meanwhile.
  features.full_screen(content, true);
  window.user_resize({1920, 1080});
  features.full_screen(content, false);
  app->process_events();
  EXPECT_FALSE(window.fullscreen());
  EXPECT_FALSE(window.maximized());
  EXPECT_EQ(window.normal_size().width, 1200u);
  EXPECT_EQ(window.normal_size().height, 800u);
  EXPECT_EQ(window.position().x, 100);
  EXPECT_EQ(window.position().y, 60);
  EXPECT_EQ(bar.size().height, 32u);
  EXPECT_EQ(content.position().y, 32);
  EXPECT_EQ(content.size().height, 768u);
}

TEST(FullScreen, AMaximizedWindowComesBackMaximizedWithItsNormalSize) {
  auto app = started_app();
  auto [window, bar, content, features] = parts_of(*app);
  ASSERT_TRUE(window.set_size({1000, 700}).ok());
  ASSERT_TRUE(window.maximize().ok());
  app->process_events();

  features.full_screen(content, true);
  app->process_events();
  EXPECT_TRUE(window.fullscreen());
  app->clear_calls();
  features.full_screen(content, false);
  app->process_events();
  EXPECT_FALSE(window.fullscreen());
  EXPECT_TRUE(window.maximized());
  EXPECT_EQ(window.normal_size().width, 1000u);
  EXPECT_EQ(window.normal_size().height, 700u);
  EXPECT_TRUE(app->calls_starting_with("window main set_size").empty());
  EXPECT_EQ(content.size().height, 1040u - 32u);
}

TEST(FullScreen, LeavingWithoutEnteringOnlyLaysOut) {
  auto app = started_app();
  auto [window, bar, content, features] = parts_of(*app);
  app->clear_calls();
  features.full_screen(content, false);
  EXPECT_THAT(app->calls(), Contains("window main set_fullscreen false"));
  EXPECT_TRUE(app->calls_starting_with("window main set_size").empty());
  EXPECT_TRUE(app->calls_starting_with("window main set_position").empty());
  EXPECT_EQ(bar.size().height, 32u);
}

TEST(Notifications, APressBringsTheWindowBackAndFocusesTheContentView) {
  auto app = started_app();
  auto [window, bar, content, features] = parts_of(*app);
  ASSERT_TRUE(window.minimize().ok());
  app->process_events();
  app->clear_calls();
  features.notification_pressed(content);
  EXPECT_FALSE(window.minimized());
  EXPECT_TRUE(window.focused());
  EXPECT_THAT(app->calls(), ::testing::ElementsAre("window main unminimize", "window main show",
                                                   "window main set_focus", "view main set_focus"));
  EXPECT_FALSE(bar.options().features.has_value());
}

}  // namespace
}  // namespace tovra
