// The backend's tests on its probe program (probe/win32_probe.cpp): its log
// and roaming folder, fresh for the test run, its launches, and the later
// launches handed over to it.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tovra/testing/system.h"
#include "win32_processes.h"

namespace tovra::shell::win32::harness {

namespace fs = std::filesystem;

struct State {
  long x = 0, y = 0, width = 0, height = 0;
  int maximized = 0, minimized = 0, visible = 0;
};

inline State parse_state(const std::string& text) {
  State s;
  std::istringstream in(text);
  in >> s.x >> s.y >> s.width >> s.height >> s.maximized >> s.minimized >> s.visible;
  return s;
}

// The probe's log and roaming folder, fresh for the test run.
class ProbeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    roaming_ = testing::use_fresh_config_home();
    log_ = testing::make_temp_dir("win32-probe-") / "probe.log";
    testing::set_env("TOVRA_PROBE_LOG", log_.string());
  }

  // A probe that a failed case left running would take every later launch
  // of the tests as its own.
  void TearDown() override {
    for (HANDLE running : started_)
      if (WaitForSingleObject(running, 0) == WAIT_TIMEOUT) TerminateProcess(running, 99);
    for (HANDLE running : started_) CloseHandle(running);
    started_.clear();
  }

  static Process launch(const std::vector<std::string>& arguments) {
    Process running = start(probe_, arguments);
    HANDLE own = nullptr;
    if (running.handle != nullptr &&
        DuplicateHandle(GetCurrentProcess(), running.handle, GetCurrentProcess(), &own, 0, FALSE, DUPLICATE_SAME_ACCESS))
      started_.push_back(own);
    return running;
  }

  // The log line that starts with `prefix`, the n-th such line counted from 0.
  static std::optional<std::string> logged(const std::string& prefix, std::size_t n = 0) {
    for (const auto& line : lines_of(log_))
      if (line.rfind(prefix, 0) == 0 && n-- == 0) return line.substr(prefix.size());
    return std::nullopt;
  }

  // A later launch with the arguments: it must end with status 0.
  static void hand_over(const std::vector<std::string>& arguments) {
    const std::size_t windows_before = static_cast<std::size_t>(top_level_windows(L"TovraWindow"));
    Process later = launch(arguments);
    ASSERT_NE(later.handle, nullptr);
    EXPECT_EQ(later.wait(), 0) << "the later launch did not end with status 0";
    // Fewer when the command handed over closed the running window already.
    EXPECT_LE(static_cast<std::size_t>(top_level_windows(L"TovraWindow")), windows_before)
        << "the later launch made a window";
  }

  // Hands a window command over and returns the state the probe logs after it.
  static State command(const std::string& name) {
    hand_over({"--command", name});
    // The intake logs the launch first, then the probe its command.
    EXPECT_TRUE(wait_for([&] { return logged(name + " ").has_value(); })) << name << " was not logged";
    auto line = logged(name + " ");
    EXPECT_TRUE(line.has_value()) << read_file(log_);
    return parse_state(line.value_or(""));
  }

  static inline std::vector<HANDLE> started_;
  static inline fs::path roaming_;
  static inline fs::path log_;
  static inline const fs::path probe_ = program_dir() / TOVRA_PROBE;
};

}  // namespace tovra::shell::win32::harness
