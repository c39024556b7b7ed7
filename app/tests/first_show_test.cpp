// First-show sizing against the fake shell's monitors: a window that fits
// stays as it is, one that does not ends maximized with 90 % of the work area.
#include <gtest/gtest.h>

#include "app/first_show.h"
#include "tovra/shell/fake.h"

namespace tovra {
namespace {

using shell::fake::FakeApp;
using shell::fake::make_monitor;

struct Case {
  const char* name;
  std::vector<shell::Monitor> monitors;
  double scale = 1.0;
  bool maximized_before = false;
  std::vector<std::string> failing;
  std::vector<std::string> calls;
  bool maximized_after = false;
  shell::PhysicalSize normal_size;
};

TEST(FirstShow, FitsTheWindowToTheWorkArea) {
  const auto big = make_monitor(1920, 1080, 40);
  const auto small = make_monitor(1280, 800, 40);  // work area 1280 x 760
  const Case cases[] = {
      {"fits", {big}, 1.0, false, {}, {}, false, {1440, 900}},
      {"too big", {small}, 1.0, false, {},
       {"window main set_size 1152x684", "window main center", "window main maximize"}, true, {1152, 684}},
      {"too big at scale 2", {make_monitor(2560, 1600, 80, 2.0)}, 2.0, false, {},
       {"window main set_size 2304x1368", "window main center", "window main maximize"}, true, {2304, 1368}},
      {"maximized and fits", {big}, 1.0, true, {},
       {"window main unmaximize", "window main maximize"}, true, {1440, 900}},
      {"maximized and too big", {small}, 1.0, true, {},
       {"window main unmaximize", "window main set_size 1152x684", "window main center",
        "window main maximize"}, true, {1152, 684}},
      {"no monitor", {}, 1.0, true, {}, {"window main unmaximize"}, false, {1440, 900}},
      {"monitor query fails", {small}, 1.0, false, {"window main current_monitor"}, {}, false, {1440, 900}},
      {"size query fails", {small}, 1.0, false, {"window main inner_size"}, {}, false, {1440, 900}},
      {"maximized query fails", {small}, 1.0, false, {"window main is_maximized"},
       {"window main set_size 1152x684", "window main center", "window main maximize"}, true, {1152, 684}},
      // Still maximized: the maximized size fits, and nothing was unmaximized to undo.
      {"unmaximize fails", {big}, 1.0, true, {"window main unmaximize"}, {"window main unmaximize"}, true,
       {1440, 900}},
      {"resize fails", {small}, 1.0, false, {"window main set_size"},
       {"window main set_size 1152x684", "window main center", "window main maximize"}, true, {1440, 900}},
  };
  for (const auto& c : cases) {
    FakeApp app(shell::AppBuilder{}, {c.monitors, c.scale});
    shell::WindowOptions options;
    options.label = "main";
    options.inner_size = {1440, 900};
    options.center = true;
    ASSERT_TRUE(app.create_window(options).ok());
    auto& window = *app.fake_window("main");
    if (c.maximized_before) {
      ASSERT_TRUE(window.maximize().ok());
    }
    for (const auto& key : c.failing) app.make_fail(key);
    app.clear_calls();

    fit_to_monitor(window);
    EXPECT_EQ(app.calls(), c.calls) << c.name;
    EXPECT_EQ(window.maximized(), c.maximized_after) << c.name;
    EXPECT_EQ(window.normal_size(), c.normal_size) << c.name;
  }
}

TEST(FirstShow, OversizedWindowIsCentredInTheWorkArea) {
  shell::Monitor monitor = make_monitor(1280, 800, 40);
  monitor.area.position = {1920, 0};  // a second monitor to the right
  monitor.work_area.position = {1920, 0};
  FakeApp app(shell::AppBuilder{}, {{make_monitor(1920, 1080), monitor}, 1.0});
  shell::WindowOptions options;
  options.label = "main";
  options.inner_size = {1440, 900};
  ASSERT_TRUE(app.create_window(options).ok());
  auto& window = *app.fake_window("main");
  ASSERT_TRUE(window.set_position({1900, 0}).ok());  // mostly on the small monitor

  fit_to_monitor(window);
  EXPECT_EQ(window.position(), (shell::PhysicalPosition{1920 + 64, 38}));
  EXPECT_TRUE(window.maximized());
}

}  // namespace
}  // namespace tovra
