// `run` from start to exit against the fake shell, the services in their
// order, and the startup thread's stack.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "app/run.h"
#include "app/startup_thread.h"
#include "config/build_settings.h"
#include "signin/deep_link_intake.h"
#include "signin/pending_login.h"
#include "tovra/shell/fake.h"
#include "tovra/testing/local_page_origin.h"
#include "tovra/testing/system.h"
#include "window/window_state.h"

namespace tovra {
namespace {

using shell::fake::FakeApp;

// The window-state service reads and writes the user's configuration folder:
// point it at a fresh one so that a test never sees or touches a real file.
// It is removed when the process ends, the death test's child included.
void use_fresh_config_home() {
  const std::filesystem::path home = testing::use_fresh_config_home();
  auto folder = window::window_state_directory("com.tovra.desktop");
  ASSERT_TRUE(folder.ok()) << folder.error();
  ASSERT_EQ(*folder, home / "com.tovra.desktop");
}

TEST(StartupThread, RunsTheWorkOnAnEightMebibyteStack) {
  std::size_t stack = 0;
  bool other_thread = false;
  const std::thread::id caller = std::this_thread::get_id();
  ASSERT_TRUE(run_on_thread_with_stack(kStartupStackBytes, [&] {
                stack = testing::current_thread_stack_size();
                other_thread = caller != std::this_thread::get_id();
              }).ok());
  EXPECT_GE(stack, 8u * 1024 * 1024);
  EXPECT_TRUE(other_thread);
}

TEST(Run, RegistersServicesStateAndPages) {
  use_fresh_config_home();
  auto startup = build_startup();
  ASSERT_TRUE(startup.ok()) << startup.error();
  FakeApp app(make_app_builder(*startup), {{shell::fake::make_monitor(1920, 1080)}, 1.0});

  ASSERT_EQ(app.services().size(), 4u);
  EXPECT_NE(dynamic_cast<shell::fake::FakeSingleInstanceGuard*>(app.services()[0].get()), nullptr);
  EXPECT_NE(dynamic_cast<signin::DeepLinkService*>(app.services()[1].get()), nullptr);
  EXPECT_NE(dynamic_cast<shell::fake::RecordingOpener*>(app.services()[2].get()), nullptr);
  EXPECT_NE(dynamic_cast<window::WindowStateService*>(app.services()[3].get()), nullptr);
  EXPECT_EQ(app.state<signin::PendingLogin>().take(), std::nullopt);

  auto page = app.serve_local_page(TOVRA_LOCAL_PAGE_ORIGIN "/");
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->content_type, "text/html");

  ASSERT_TRUE(app.start().ok());
  ASSERT_NE(app.fake_window("main"), nullptr);
  EXPECT_EQ(app.fake_window("main")->options().title, "Tovra");
  EXPECT_EQ(app.fake_webview("main")->options().main_frame_scripts.at(0),
            "window.__TOVRA_DESKTOP__ = Object.freeze({ version: \"0.1.0\", platform: \"" +
                std::string(kPlatformName) + "\", webUrl: \"https://tovra.app\" });");
}

TEST(Run, LaterLaunchBringsTheWindowToTheFront) {
  use_fresh_config_home();
  auto startup = build_startup();
  ASSERT_TRUE(startup.ok());
  FakeApp app(make_app_builder(*startup), {{shell::fake::make_monitor(1920, 1080)}, 1.0});
  ASSERT_TRUE(app.start().ok());
  auto& window = *app.fake_window("main");
  ASSERT_TRUE(window.minimize().ok());
  app.clear_calls();

  app.service<shell::fake::FakeSingleInstanceGuard>()->hand_off(app, {{"tovra"}, "/"});
  EXPECT_THAT(app.calls(), ::testing::ElementsAre("window main unminimize", "window main show",
                                                  "window main set_focus", "view main set_focus"));
}

TEST(Run, IdentityComesFromTheRecord) {
  auto startup = build_startup();
  ASSERT_TRUE(startup.ok());
  auto identity = app_identity(startup->config);
  EXPECT_EQ(identity.product_name, "Tovra");
  EXPECT_EQ(identity.identifier, "com.tovra.desktop");
  ASSERT_TRUE(identity.default_icon.has_value());
  EXPECT_EQ(identity.default_icon->width, 32u);
  EXPECT_EQ(identity.default_icon->rgba.size(), 32u * 32 * 4);
}

// Runs the program with a loop that reports what it found, then ends.
[[noreturn]] void run_and_report() {
  use_fresh_config_home();
  shell::fake::set_event_loop([](FakeApp& app) {
    auto* window = app.fake_window("main");
    std::fprintf(stderr, "loop: window %s, %zu hooks\n", window ? "open" : "missing",
                 window ? window->hook_count() : 0);
  });
  char program[] = "tovra";
  char* argv[] = {program, nullptr};
  run(1, argv);
}

TEST(RunDeathTest, EndsWithStatusZeroWhenTheLoopEnds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(run_and_report(), ::testing::ExitedWithCode(0), "loop: window open, 2 hooks");
}

}  // namespace
}  // namespace tovra
