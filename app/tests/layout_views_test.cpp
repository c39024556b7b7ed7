// The 32-pixel title bar at every scale factor, and the four view calls.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "app/layout_views.h"
#include "tovra/shell/fake.h"

namespace tovra {
namespace {

using shell::fake::FakeApp;
using ::testing::ElementsAre;

TEST(TitleBarHeight, RoundsHalfAwayFromZeroAndStaysInTheWindow) {
  const struct {
    double scale;
    std::uint32_t height;
    std::uint32_t bar;
  } cases[] = {
      {1.0, 900, 32},  {1.25, 900, 40}, {1.5, 900, 48}, {1.75, 900, 56}, {2.0, 900, 64},
      {1.1, 900, 35},  // 35.2
      {1.015625, 900, 33},  // 32.5
      {1.0, 20, 20},   {2.0, 63, 63},   {2.0, 1, 1},
      {0.0, 900, 0},   {-1.0, 900, 0},  {std::numeric_limits<double>::quiet_NaN(), 900, 0},
      {1e300, std::numeric_limits<std::uint32_t>::max(), std::numeric_limits<std::uint32_t>::max()},
  };
  for (const auto& c : cases)
    EXPECT_EQ(title_bar_height(c.scale, c.height), c.bar) << c.scale << " in " << c.height;
}

struct Views {
  FakeApp app{shell::AppBuilder{}};
  shell::fake::FakeWindow* window;
  shell::WebView* bar;
  shell::WebView* content;

  explicit Views(double scale, shell::PhysicalSize size) {
    app.screen().scale_factor = scale;
    shell::WindowOptions options;
    options.label = "main";
    window = static_cast<shell::fake::FakeWindow*>(*app.create_window(options));
    window->user_resize(size);
    shell::WebViewOptions view;
    view.label = "titlebar";
    bar = *app.add_webview(*window, view);
    view.label = "main";
    content = *app.add_webview(*window, view);
    app.clear_calls();
  }
};

TEST(LayoutViews, BarOnTopContentBelow) {
  const struct {
    double scale;
    shell::PhysicalSize size;
    std::vector<std::string> calls;
  } cases[] = {
      {1.0, {1440, 900}, {"view titlebar set_position 0,0", "view titlebar set_size 1440x32",
                          "view main set_position 0,32", "view main set_size 1440x868"}},
      {1.25, {1800, 1125}, {"view titlebar set_position 0,0", "view titlebar set_size 1800x40",
                            "view main set_position 0,40", "view main set_size 1800x1085"}},
      {1.015625, {1000, 700}, {"view titlebar set_position 0,0", "view titlebar set_size 1000x33",
                               "view main set_position 0,33", "view main set_size 1000x667"}},
      // Smaller than the bar: the title bar takes all of it.
      {2.0, {300, 50}, {"view titlebar set_position 0,0", "view titlebar set_size 300x50",
                        "view main set_position 0,50", "view main set_size 300x0"}},
      {1.0, {0, 900}, {}},
      {1.0, {1440, 0}, {}},
  };
  for (const auto& c : cases) {
    Views v(c.scale, c.size);
    layout_views(*v.window, *v.bar, *v.content);
    EXPECT_EQ(v.app.calls(), c.calls) << c.scale << " " << c.size.width << "x" << c.size.height;
  }
}

TEST(LayoutViews, MinimizedWindowKeepsTheViewsWhereTheyWere) {
  Views v(1.0, {1440, 900});
  layout_views(*v.window, *v.bar, *v.content);
  ASSERT_TRUE(v.window->minimize().ok());
  v.app.clear_calls();
  layout_views(*v.window, *v.bar, *v.content);
  EXPECT_THAT(v.app.calls(), ElementsAre());
  EXPECT_EQ(v.app.fake_webview("main")->size(), (shell::PhysicalSize{1440, 868}));
}

TEST(LayoutViews, EveryCallIsMadeEvenWhenOneFails) {
  Views v(1.0, {1440, 900});
  v.app.make_fail("view titlebar set_position");
  v.app.make_fail("view main set_position");
  layout_views(*v.window, *v.bar, *v.content);
  EXPECT_EQ(v.app.calls().size(), 4u);
  EXPECT_EQ(v.app.fake_webview("main")->size(), (shell::PhysicalSize{1440, 868}));
}

TEST(LayoutViews, NothingWhenTheWindowCannotBeAsked) {
  for (const char* query : {"window main inner_size", "window main scale_factor"}) {
    Views v(1.0, {1440, 900});
    v.app.make_fail(query);
    layout_views(*v.window, *v.bar, *v.content);
    EXPECT_THAT(v.app.calls(), ElementsAre()) << query;
  }
}

}  // namespace
}  // namespace tovra
