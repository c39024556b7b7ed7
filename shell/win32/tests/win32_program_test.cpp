// The whole program on the fake WebView2 engine (tovra-fake-engine.exe, the
// contract of its log and command folder at the top of
// fake_engine/fake_engine_main.cpp), in a real window under Wine: later
// launches handed over to it, also while its setup waits for the engine;
// its stops when the runtime is missing, too old, or its browser process
// ends for good; and its close, which closes the engine's views first.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fake_engine/fake_views_by_page.h"
#include "tovra/testing/system.h"
#include "win32_processes.h"

namespace tovra::shell::win32 {
namespace {

namespace fs = std::filesystem;
using namespace harness;

class FakeEngineProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path folder = tovra::testing::make_temp_dir("win32-fake-engine-");
    log_ = folder / "engine.log";
    control_ = folder / "control";
    errors_ = folder / "stderr.txt";
    fs::create_directories(control_);
    state_file_ = tovra::testing::use_fresh_config_home() / "com.tovra.desktop" / ".window-state.json";
    fs::remove(state_file_);
  }

  // A program that a failed case left running would take every later
  // launch of the tests as its own.
  void TearDown() override {
    for (HANDLE running : started_)
      if (WaitForSingleObject(running, 0) == WAIT_TIMEOUT) TerminateProcess(running, 99);
    for (HANDLE running : started_) CloseHandle(running);
  }

  // Starts the program with the fake engine's log and command folder and
  // the extra environment given.
  Process start_program(const std::map<std::string, std::string>& environment = {}) {
    tovra::testing::set_env("TOVRA_FAKE_WEBVIEW2_LOG", log_.string());
    tovra::testing::set_env("TOVRA_FAKE_WEBVIEW2_CONTROL", control_.string());
    for (const auto& [name, value] : environment) tovra::testing::set_env(name, value);
    Process running = start(program_dir() / TOVRA_FAKE_ENGINE_PROGRAM, {}, errors_);
    tovra::testing::unset_env("TOVRA_FAKE_WEBVIEW2_LOG");
    tovra::testing::unset_env("TOVRA_FAKE_WEBVIEW2_CONTROL");
    for (const auto& [name, value] : environment) tovra::testing::unset_env(name);
    HANDLE own = nullptr;
    if (running.handle != nullptr &&
        DuplicateHandle(GetCurrentProcess(), running.handle, GetCurrentProcess(), &own, 0, FALSE, DUPLICATE_SAME_ACCESS))
      started_.push_back(own);
    return running;
  }

  // Runs a line of the fake engine's commands and waits until it has run.
  bool command(const std::string& line) {
    static int next = 0;
    const std::string name = std::to_string(++next);
    std::ofstream(control_ / (name + ".tmp")) << line << "\n";
    fs::rename(control_ / (name + ".tmp"), control_ / (name + ".cmd"));
    return wait_for([&] { return has_line(log_, "control\trun\t" + line); });
  }

  std::size_t count(const std::string& line) const {
    const std::vector<std::string> lines = lines_of(log_);
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
  }

  // The engine's name of the view first sent to `page`, once it has been
  // (empty when it never was).
  std::string view_sent_to(std::string_view page) const {
    std::string view;
    (void)wait_for([&] { return !(view = wv2::fake::view_first_sent_to(lines_of(log_), page)).empty(); });
    return view;
  }

  // The engine was asked for a view, whichever of the program's it is.
  bool controller_asked() const {
    const std::vector<std::string> lines = lines_of(log_);
    return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
      return line.starts_with("view") && line.ends_with("\tCreateCoreWebView2Controller");
    });
  }

  std::vector<std::string> violations() const {
    std::vector<std::string> found;
    for (const auto& line : lines_of(log_))
      if (line.rfind("violation\t", 0) == 0) found.push_back(line);
    return found;
  }

  // A later launch of the real tovra.exe with a sign-in link: it hands over
  // and ends with status 0, without an error of its own.
  void hand_over() {
    const fs::path later_errors = errors_.parent_path() / "later-stderr.txt";
    Process later = start(program_dir() / TOVRA_PROGRAM, {"tovra://auth?code=x"}, later_errors);
    ASSERT_NE(later.handle, nullptr);
    EXPECT_EQ(later.wait(), 0);
    EXPECT_EQ(read_file(later_errors), "");
  }

  static void close_window() {
    HWND window = FindWindowW(L"TovraWindow", nullptr);
    ASSERT_NE(window, nullptr);
    PostMessageW(window, WM_CLOSE, 0, 0);
  }

  fs::path log_, control_, errors_, state_file_;
  std::vector<HANDLE> started_;
};

// The program with the fake engine holds the single-instance guard as
// tovra.exe would; the real tovra.exe, launched again, hands over before it
// ever looks for the runtime, and the running window comes to the front. On
// its close, the program closes both of the engine's views before the
// window goes.
TEST_F(FakeEngineProgram, ALaterLaunchHandsOverAndTheCloseClosesTheViewsFirst) {
  Process running = start_program();
  ASSERT_NE(running.handle, nullptr);
  const std::string content = view_sent_to(wv2::fake::kConnectionPage);
  const std::string bar = view_sent_to(wv2::fake::kTitleBarPage);
  ASSERT_FALSE(content.empty()) << read_file(log_);
  ASSERT_FALSE(bar.empty()) << read_file(log_);
  ASSERT_NE(content, bar);
  // The content view takes the focus.
  const std::string focus = content + "\tMoveFocus\t0";
  ASSERT_TRUE(wait_for([&] { return count(focus) >= 1; })) << read_file(log_);

  // A command file: the page starts a navigation to a web app page, which
  // the program lets through and the fake "loads"; the file is then gone.
  const std::string page = std::string(TOVRA_FAKE_ENGINE_WEB_URL) + "/inicio";
  ASSERT_TRUE(command("navigate-start " + content + " " + page));
  EXPECT_TRUE(wait_for([&] { return has_line(log_, content + "\tNavigationCompleted\t" + page + "\tsuccess"); }))
      << read_file(log_);
  ASSERT_TRUE(command("no-such-command"));
  EXPECT_TRUE(has_line(log_, "control\tunknown\tno-such-command"));
  EXPECT_TRUE(fs::is_empty(control_));

  const std::size_t focused = count(focus);
  hand_over();
  EXPECT_EQ(top_level_windows(L"TovraWindow"), 1);
  // show_main_window focuses the content view again.
  EXPECT_TRUE(wait_for([&] { return count(focus) > focused; })) << read_file(log_);

  close_window();
  EXPECT_EQ(running.wait(), 0);
  EXPECT_TRUE(has_line(log_, bar + "\tClose"));
  EXPECT_TRUE(has_line(log_, content + "\tClose"));
  EXPECT_EQ(violations(), std::vector<std::string>{});
}

// While the setup waits for the engine's views it runs the message loop: a
// launch handed over meanwhile waits for the setup to finish.
TEST_F(FakeEngineProgram, ALaunchHandedOverWhileTheSetupWaitsIsTakenAfterIt) {
  Process running = start_program({{"TOVRA_FAKE_WEBVIEW2_HOLD", "1"}});
  ASSERT_NE(running.handle, nullptr);
  ASSERT_TRUE(wait_for([&] { return controller_asked(); })) << read_file(log_);
  hand_over();
  // A turn of the loop after the hand-off arrived, and still nothing of it.
  ASSERT_TRUE(command("waiting"));
  const std::string sign_in = "[desktop] sign-in link without a sign-in in progress";
  EXPECT_EQ(read_file(errors_).find(sign_in), std::string::npos) << read_file(errors_);

  ASSERT_TRUE(command("release-controllers"));
  EXPECT_TRUE(wait_for([&] { return read_file(errors_).find(sign_in) != std::string::npos; })) << read_file(errors_);
  // The setup's focus, then show_main_window's, both on the content view.
  const std::string content = view_sent_to(wv2::fake::kConnectionPage);
  ASSERT_FALSE(content.empty()) << read_file(log_);
  EXPECT_TRUE(wait_for([&] { return count(content + "\tMoveFocus\t0") >= 2; })) << read_file(log_);
  close_window();
  EXPECT_EQ(running.wait(), 0);
}

// Closing the window while the setup waits for the engine ends the program
// as any close does: status 0, no error, the window's state saved.
TEST_F(FakeEngineProgram, ClosingTheWindowWhileTheSetupWaitsEndsWithStatusZero) {
  Process running = start_program({{"TOVRA_FAKE_WEBVIEW2_HOLD", "1"}});
  ASSERT_NE(running.handle, nullptr);
  ASSERT_TRUE(wait_for([&] { return controller_asked(); })) << read_file(log_);
  close_window();
  EXPECT_EQ(running.wait(), 0);
  EXPECT_EQ(read_file(errors_), "");
  EXPECT_TRUE(fs::exists(state_file_));
}

TEST_F(FakeEngineProgram, StopsWithAClearMessageWhenTheRuntimeIsMissingOrTooOld) {
  struct Case {
    const char* runtime;
    const char* message;
  };
  for (Case c : {Case{"none", "the Microsoft Edge WebView2 runtime is not installed ("},
                 Case{"100.0.1185.36", "the Microsoft Edge WebView2 runtime 100.0.1185.36 is older than 131.0.2903.40, "
                                       "the oldest this program works with ("}}) {
    Process running = start_program({{"TOVRA_FAKE_WEBVIEW2_RUNTIME", c.runtime}});
    ASSERT_NE(running.handle, nullptr);
    EXPECT_EQ(running.wait(), 1) << c.runtime;
    const std::string text = read_file(errors_);
    EXPECT_TRUE(starts_with_view_error(text, c.message)) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  }
}

// The browser process ends and no new one can start: the program ends as
// after a close, with its window's state saved, never calling on the closed
// views.
TEST_F(FakeEngineProgram, EndsCleanlyWhenTheEngineCannotStartAgain) {
  Process running = start_program();
  ASSERT_NE(running.handle, nullptr);
  const std::string content = view_sent_to(wv2::fake::kConnectionPage);
  ASSERT_FALSE(content.empty()) << read_file(log_);
  ASSERT_TRUE(wait_for([&] { return count(content + "\tMoveFocus\t0") >= 1; })) << read_file(log_);
  ASSERT_TRUE(command("end-browser-process refuse-new"));
  EXPECT_EQ(running.wait(), 0);
  EXPECT_NE(read_file(errors_).find("[desktop] the web engine ended and could not be started again: "),
            std::string::npos)
      << read_file(errors_);
  EXPECT_TRUE(fs::exists(state_file_));
  EXPECT_EQ(violations(), std::vector<std::string>{});
}

}  // namespace
}  // namespace tovra::shell::win32
