// The window-state service against the fake shell: restore order, the
// off-screen guard over several monitor layouts, tracking and the save.
#include "window/window_state.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tovra/shell/fake.h"
#include "tovra/testing/system.h"

namespace tovra::window {
namespace {

namespace fs = std::filesystem;
using shell::fake::FakeApp;
using shell::fake::FakeWindow;
using shell::fake::make_monitor;
using Kind = shell::WindowEvent::Kind;

// Moves the full area and the work area together, so both describe the same place on the desktop.
shell::Monitor monitor_at(std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height) {
  auto monitor = make_monitor(width, height);
  monitor.area.position = monitor.work_area.position = {x, y};
  return monitor;
}

// Value initialization zeroes the fields that the given kind does not use.
shell::WindowEvent event(Kind kind) {
  shell::WindowEvent e{};
  e.kind = kind;
  return e;
}
shell::WindowEvent moved(std::int32_t x, std::int32_t y) {
  auto e = event(Kind::moved);
  e.position = {x, y};
  return e;
}
shell::WindowEvent resized(std::uint32_t width, std::uint32_t height) {
  auto e = event(Kind::resized);
  e.size = {width, height};
  return e;
}

// Each start() plays one run of the program over the same state file, so a test can write a file,
// run, end the loop and read back what was saved. Calling start() again replaces the application
// but keeps the file.
class WindowState : public ::testing::Test {
 protected:
  WindowState() {
    dir_ = ::tovra::testing::make_temp_dir("window-state-");
    file_ = dir_ / "com.tovra.desktop" / ".window-state.json";
  }
  ~WindowState() override { fs::remove_all(dir_); }

  // The ASSERT leaves only this helper, so after a failed write the test itself goes on.
  void write_state(const WindowStateMap& map) { ASSERT_TRUE(save_window_state(file_, map).ok()); }
  std::string read_state() {
    std::ifstream in(file_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Builds and initializes the application with the service, as startup does.
  void start(std::vector<shell::Monitor> monitors = {make_monitor(1920, 1080)}, bool places_windows = false) {
    shell::AppBuilder builder;
    // The service gets a function for its folder, not a path, and that function may return an
    // error. The last test uses this to play a system without a home folder.
    builder.service(std::make_unique<WindowStateService>(
        [dir = file_.parent_path()]() -> Result<fs::path> { return dir; }, ".window-state.json",
        kProgramStateFlags));
    app_ = std::make_unique<FakeApp>(std::move(builder),
                                     shell::fake::Screen{std::move(monitors), 1.0, places_windows});
    ASSERT_TRUE(app_->initialize().ok());
    // Drops the calls made during startup, so the expected lists begin with create_window.
    app_->clear_calls();
  }
  // On the default 1920x1080 monitor a centered 800x600 window lands at 560,240: (1920 - 800) / 2
  // and (1080 - 600) / 2. It is created hidden, so a "show" in the call list comes from the
  // service. Tests fetch the window anew after each start(), because that replaces app_.
  FakeWindow& create_main() {
    auto options = shell::fake::main_window_options();
    options.inner_size = {800, 600};
    options.center = true;
    options.visible = false;
    auto window = app_->create_window(options);
    EXPECT_TRUE(window.ok());
    return *app_->fake_window("main");
  }
  // Throws if no "main" record exists, which fails the test.
  WindowRecord record() { return app_->service<WindowStateService>()->records().at("main"); }

  fs::path dir_, file_;
  std::unique_ptr<FakeApp> app_;
};

TEST_F(WindowState, FirstRunRecordsTheWindowAndSavesWhatTheUserDid) {
  start();
  FakeWindow& window = create_main();
  EXPECT_EQ(app_->calls(), (std::vector<std::string>{"create_window main", "window main show",
                                                     "window main set_focus", "window main on_event"}));
  // Size and place are recorded at once, but visible is still false although the window was shown:
  // the state flags are read later, on a close request or at the end of the loop.
  EXPECT_EQ(record(), (WindowRecord{800, 600, 560, 240, 0, 0, false, false, true, false}));

  ASSERT_TRUE(window.set_position({100, 80}).ok());
  window.user_resize({1024, 700});
  app_->process_events();
  // The move pushes the old place, 560,240, into the previous position.
  EXPECT_EQ(record(), (WindowRecord{1024, 700, 100, 80, 560, 240, false, false, true, false}));

  app_->end_loop();
  // Ending the loop refreshes the flags before saving, so visible is now true.
  EXPECT_EQ(read_state(), serialize_window_state(
                              {{"main", WindowRecord{1024, 700, 100, 80, 560, 240, false, true, true, false}}}));
}

TEST_F(WindowState, RestoresInItsFixedOrder) {
  // For a maximized record x and y hold the maximized place, so the restore uses the previous
  // position: 200,100 and not 0,0. Position and size go before maximize so that the window has a
  // normal geometry to return to.
  write_state({{"main", WindowRecord{1296, 720, 0, 0, 200, 100, true, true, true, false}}});
  start();
  FakeWindow& window = create_main();
  EXPECT_EQ(app_->calls(),
            (std::vector<std::string>{"create_window main", "window main set_position 200,100",
                                      "window main set_size 1296x720", "window main maximize",
                                      "window main set_fullscreen false", "window main show",
                                      "window main set_focus", "window main on_event"}));
  EXPECT_TRUE(window.maximized());
  EXPECT_EQ(window.normal_size(), (shell::PhysicalSize{1296, 720}));
  EXPECT_EQ(window.position(), (shell::PhysicalPosition{200, 100}));
}

TEST_F(WindowState, FirstFailingCallEndsTheRestoreButTrackingIsInstalled) {
  write_state({{"main", WindowRecord{1296, 720, 10, 10, 30, 40, true, true, true, true}}});
  start();
  // A failing set_size skips maximize, fullscreen, show and focus. The event handler is installed
  // all the same, or later moves and resizes would go unrecorded.
  app_->make_fail("window main set_size");
  create_main();
  EXPECT_EQ(app_->calls(), (std::vector<std::string>{"create_window main", "window main set_position 30,40",
                                                     "window main set_size 1296x720", "window main on_event"}));
}

TEST_F(WindowState, HiddenRecordIsNotShownAndDefaultRecordCountsAsNone) {
  // The size differs from the default, so this counts as a saved record and its visible flag is
  // obeyed.
  write_state({{"main", WindowRecord{640, 480, 5, 5, 0, 0, false, false, true, false}}});
  start();
  create_main();
  EXPECT_TRUE(app_->calls_starting_with("window main show").empty());
  EXPECT_FALSE(app_->fake_window("main")->visible());

  // A record equal to a default one is treated like a first run: the window is shown, nothing is
  // restored, and the record takes the real width of 800.
  write_state({{"main", WindowRecord{}}});
  start();
  create_main();
  EXPECT_EQ(app_->calls(), (std::vector<std::string>{"create_window main", "window main show",
                                                     "window main set_focus", "window main on_event"}));
  EXPECT_EQ(record().width, 800u);
}

TEST_F(WindowState, DecoratedMustBeThereButIsNeverReadBack) {
  WindowRecord undecorated;
  undecorated.decorated = false;
  write_state({{"main", undecorated}});
  start();
  create_main();
  // Only the frame differs from the default: it counts as no saved record.
  EXPECT_EQ(app_->calls(), (std::vector<std::string>{"create_window main", "window main show",
                                                     "window main set_focus", "window main on_event"}));
  EXPECT_EQ(record(), (WindowRecord{800, 600, 560, 240, 0, 0, false, false, true, false}));

  // Here the size and place differ too, so the record is restored, but no call changes the frame.
  write_state({{"main", WindowRecord{1000, 700, 100, 100, 0, 0, false, true, false, false}}});
  start();
  create_main();
  EXPECT_EQ(app_->calls_starting_with("window main set_size"), std::vector<std::string>{"window main set_size 1000x700"});
  app_->end_loop();
  // The saved false for decorated comes back as true.
  EXPECT_EQ(read_state(), serialize_window_state(
                              {{"main", WindowRecord{1000, 700, 100, 100, 0, 0, false, true, true, false}}}));
}

TEST_F(WindowState, PositionOnlyWhenACornerLiesOnAnAttachedMonitor) {
  struct Case {
    std::vector<shell::Monitor> monitors;
    WindowRecord saved;
    bool position_restored;
  };
  const auto single = std::vector{make_monitor(1920, 1080)};
  const auto two = std::vector{make_monitor(1920, 1080), monitor_at(1920, 0, 2560, 1440)};
  const auto left = std::vector{make_monitor(1920, 1080), monitor_at(-1920, 200, 1920, 1080)};
  // The defaults give an 800x600 window, so most cases name only its top left corner.
  auto at = [](std::int32_t x, std::int32_t y, std::uint32_t w = 800, std::uint32_t h = 600) {
    return WindowRecord{w, h, x, y, 0, 0, false, true, true, false};
  };
  // Left and top edges of a monitor belong to it, right and bottom edges do not. At x -800 an 800
  // wide window has its right edge at 0, which still counts; at -801 it ends at -1 and does not.
  // At y -600 the bottom edge lies at 0 and counts. On the left monitor, y -700 puts the bottom at
  // -100, well above its top at 200. With no monitors, no place is accepted.
  const std::vector<Case> cases = {
      {single, at(100, 100), true},
      {single, at(2020, 100), false},        // on a monitor that is gone
      {two, at(2020, 100), true},
      {single, at(-800, 100), true},         // right edge on the left edge, inclusive
      {single, at(-801, 100), false},
      {single, at(1920, 0, 100, 100), false},  // left edge on the right edge, exclusive
      {single, at(1919, 1079, 10, 10), true},
      {single, at(100, -600), true},           // bottom corners on the top edge
      {single, at(100, 1080), false},
      {left, at(-1500, 300), true},
      {left, at(-1500, -700), false},          // above the left monitor, which starts at y 200
      {{}, at(0, 0), false},
  };
  // Every case is a run of its own, with the file written before the start that reads it.
  for (const auto& c : cases) {
    write_state({{"main", c.saved}});
    start(c.monitors);
    FakeWindow& window = create_main();
    // The call list is checked rather than the place alone, since a window could stand at the
    // right spot without having been moved.
    bool moved = !app_->calls_starting_with("window main set_position").empty();
    EXPECT_EQ(moved, c.position_restored) << c.saved.x << "," << c.saved.y;
    if (c.position_restored) {
      EXPECT_EQ(window.position(), (shell::PhysicalPosition{c.saved.x, c.saved.y}));
    }
    // Size is restored either way.
    EXPECT_EQ(window.normal_size(), (shell::PhysicalSize{c.saved.width, c.saved.height}));
  }
}

TEST_F(WindowState, TrackingKeepsNormalGeometryWhileMaximizedOrMinimized) {
  write_state({{"main", WindowRecord{1000, 700, 100, 100, 0, 0, false, true, true, false}}});
  start();
  FakeWindow& window = create_main();
  // Otherwise these late events would mix with the ones the test fires.
  app_->process_events();  // the restore's own events, delivered after it
  app_->clear_calls();

  // Maximize: the window manager moves the window to the work area's corner.
  ASSERT_TRUE(window.maximize().ok());
  // This arrives as an ordinary move: 0,0 becomes the place and 100,100 the previous one. The
  // resize to 1920x1080 that follows is ignored because the window is maximized, so the width
  // stays 1000.
  window.fire(moved(0, 0));
  app_->process_events();
  window.fire(resized(1920, 1080));
  EXPECT_EQ(record().width, 1000u);
  EXPECT_EQ(record().x, 0);
  EXPECT_EQ(record().prev_x, 100);

  // Closing while maximized keeps the normal size and the place before the maximize.
  window.fire(event(Kind::close_requested));
  // The previous position is what a restore uses for a maximized window, so the next run would
  // open at 100,100 and maximize from there.
  EXPECT_EQ(record(), (WindowRecord{1000, 700, 0, 0, 100, 100, true, true, true, false}));

  // Minimized: moves and resizes are not the window's normal geometry.
  ASSERT_TRUE(window.unmaximize().ok());
  ASSERT_TRUE(window.minimize().ok());
  app_->process_events();
  // A place and size that no restore should ever bring back, so the record must not take them.
  window.fire(moved(-32000, -32000));
  window.fire(resized(0, 0));
  window.fire(event(Kind::close_requested));
  // Only the maximized flag has changed since the last check.
  EXPECT_EQ(record(), (WindowRecord{1000, 700, 0, 0, 100, 100, false, true, true, false}));

  app_->end_loop();
  EXPECT_EQ(read_state(), serialize_window_state({{"main", record()}}));
}

TEST_F(WindowState, CloseRequestUpdateStopsAtTheFirstFailingQuery) {
  start();
  FakeWindow& window = create_main();
  // The first run's record holds fullscreen false and visible false while the window is in fact
  // shown. A finished update would turn both true, so the two checks below tell how far it got.
  ASSERT_TRUE(window.set_fullscreen(true).ok());
  app_->make_fail("window main is_visible");
  window.fire(event(Kind::close_requested));
  EXPECT_TRUE(record().fullscreen);   // read before the failure
  EXPECT_FALSE(record().visible);     // not updated
}

// Where the desktop places windows and keeps their place to itself, the saved
// place stays as it was loaded; size, maximized and the rest still follow the
// window.
TEST_F(WindowState, WhereTheDesktopPlacesWindowsTheSavedPlaceStays) {
  // The saved place and the previous one are all different numbers, so an overwritten or swapped
  // value shows.
  const WindowRecord saved{1000, 700, 321, 123, 11, 22, false, true, true, false};
  write_state({{"main", saved}});
  start({make_monitor(1920, 1080)}, /*places_windows=*/true);
  FakeWindow& window = create_main();
  app_->process_events();
  EXPECT_EQ(window.normal_size(), (shell::PhysicalSize{1000, 700}));

  window.user_resize({1100, 750});
  app_->process_events();
  window.fire(event(Kind::close_requested));
  EXPECT_EQ(record(), (WindowRecord{1100, 750, 321, 123, 11, 22, false, true, true, false}));

  ASSERT_TRUE(window.maximize().ok());
  app_->process_events();
  app_->end_loop();
  // Maximizing does not push 321,123 into the previous position here, and the size stays the last
  // normal one, 1100x750.
  EXPECT_EQ(read_state(), serialize_window_state(
                              {{"main", WindowRecord{1100, 750, 321, 123, 11, 22, true, true, true, false}}}));

  // First run there: the window is still shown, and its size is recorded.
  fs::remove(file_);
  start({make_monitor(1920, 1080)}, /*places_windows=*/true);
  FakeWindow& first = create_main();
  EXPECT_TRUE(first.visible());
  EXPECT_TRUE(first.focused());
  // With no saved place and none to ask for, the position stays 0,0 instead of the centered
  // 560,240.
  EXPECT_EQ(record(), (WindowRecord{800, 600, 0, 0, 0, 0, false, false, true, false}));
  first.user_resize({1200, 800});
  app_->process_events();
  app_->end_loop();
  EXPECT_EQ(read_state(), serialize_window_state(
                              {{"main", WindowRecord{1200, 800, 0, 0, 0, 0, false, true, true, false}}}));
}

TEST_F(WindowState, MalformedFileStartsEmptyAndExitWithoutFolderWritesNothing) {
  fs::create_directories(file_.parent_path());
  // Valid JSON with fields missing, which reads as an empty map, so no size is restored from the
  // width of 1.
  std::ofstream(file_) << "{\"main\": {\"width\": 1}}";
  start();
  create_main();
  EXPECT_EQ(app_->calls_starting_with("window main set_size"), std::vector<std::string>{});

  // A second application whose folder function fails. Initialization must still succeed, because a
  // missing folder may cost the saved state but not the start of the program.
  shell::AppBuilder builder;
  builder.service(std::make_unique<WindowStateService>(
      []() -> Result<fs::path> { return fail("no home"); }, ".window-state.json", kProgramStateFlags));
  FakeApp homeless(std::move(builder));
  ASSERT_TRUE(homeless.initialize().ok());
  homeless.end_loop();  // nothing to write to, nothing crashes
}

}  // namespace
}  // namespace tovra::window
