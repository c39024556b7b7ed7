// The Win32 backend driving real windows (under Wine on a virtual display
// with openbox in `make test`): the program's main window through a probe
// program, later launches handed over to it, the window-state file in the
// roaming folder, the opener's refusals and its hand-off to a handler, and
// the executable's stop while web views are missing. The program on the fake
// engine: win32_program_test.cpp.
#include <algorithm>
#include <gtest/gtest.h>
#include <windows.h>
#include <sddl.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tovra/shell/services.h"
#include "tovra/testing/system.h"
#include "win32.single_instance.h"
#if TOVRA_WEBVIEW2
#include "wv2.environment.h"
#endif
#include "win32.text.h"
#include "probe_test.h"
#include "win32_processes.h"
#include "window/window_state_file.h"

namespace tovra::shell::win32 {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace harness;


RECT primary_work_area() {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
  return info.rcWork;
}

TEST_F(ProbeTest, MainWindowCommandsHandOffAndWindowState) {
  const fs::path state_file = roaming_ / "com.tovra.desktop" / ".window-state.json";
  fs::remove(state_file);  // a first start
  fs::remove(log_);
  Process first = launch({});
  ASSERT_NE(first.handle, nullptr);
  ASSERT_TRUE(wait_for([] { return logged("ready ").has_value(); })) << read_file(log_);
  const State opened = parse_state(*logged("ready "));

  // Undecorated: the client area is the whole window. 1440 x 900 logical
  // pixels, centred on the primary monitor's work area.
  HWND hwnd = FindWindowW(L"TovraWindow", L"Tovra");
  ASSERT_NE(hwnd, nullptr);
  RECT client, outer;
  GetClientRect(hwnd, &client);
  GetWindowRect(hwnd, &outer);
  EXPECT_EQ(client.right - client.left, outer.right - outer.left);
  EXPECT_EQ(client.bottom - client.top, outer.bottom - outer.top);
  const double scale = static_cast<double>(GetDpiForWindow(hwnd)) / 96.0;
  EXPECT_EQ(opened.width, std::lround(1440 * scale));
  EXPECT_EQ(opened.height, std::lround(900 * scale));
  EXPECT_EQ(opened.visible, 1);
  const RECT work = primary_work_area();
  EXPECT_EQ(opened.x, work.left + (work.right - work.left - opened.width) / 2);
  EXPECT_EQ(opened.y, work.top + (work.bottom - work.top - opened.height) / 2);
  // Before any view covers it, the window shows the connection page's dark
  // colour, not the system's white; and it never paints over its children.
  EXPECT_NE(GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CLIPCHILDREN, 0);
  COLORREF shown = 0;
  EXPECT_TRUE(wait_for([&] {
    HDC screen = GetDC(nullptr);
    shown = GetPixel(screen, (outer.left + outer.right) / 2, (outer.top + outer.bottom) / 2);
    ReleaseDC(nullptr, screen);
    return shown == RGB(0x0d, 0x10, 0x26);
  })) << std::hex << shown;

  // The minimum size holds against a smaller request.
  const State shrunk = command("shrink");
  EXPECT_EQ(shrunk.width, std::lround(960 * scale));
  EXPECT_EQ(shrunk.height, std::lround(600 * scale));

  const State maximized = command("maximize");
  EXPECT_EQ(maximized.maximized, 1);
  EXPECT_EQ(maximized.width, work.right - work.left);
  EXPECT_EQ(maximized.height, work.bottom - work.top);
  EXPECT_EQ(command("minimize").minimized, 1);
  const State back = command("unminimize");
  EXPECT_EQ(back.minimized, 0);
  EXPECT_EQ(back.maximized, 1);
  const State normal = command("unmaximize");
  EXPECT_EQ(normal.maximized, 0);
  EXPECT_EQ(normal.width, shrunk.width);
  EXPECT_EQ(normal.x, opened.x);

  // A link handed over reaches the intake as exactly that argument list.
  const std::string link = "tovra://auth?code=a b \xC3\xB1\xE2\x82\xAC";
  hand_over({link});
  const std::string expected_launch = "launch\t" + utf8(probe_.wstring()) + "\t" + link;
  EXPECT_TRUE(wait_for([&] {
    for (const auto& line : lines_of(log_))
      if (line == expected_launch) return true;
    return false;
  })) << read_file(log_);

  // Closing saves the window's record, byte for byte the program's layout,
  // in the roaming folder named after the identifier.
  const State moved = command("move");
  EXPECT_EQ(moved.x, 40);
  command("close");
  EXPECT_EQ(first.wait(), 0);
  window::WindowRecord expected{static_cast<std::uint32_t>(shrunk.width), static_cast<std::uint32_t>(shrunk.height),
                                40, 30, static_cast<std::int32_t>(opened.x), static_cast<std::int32_t>(opened.y),
                                false, true, true, false};
  EXPECT_EQ(read_file(state_file), window::serialize_window_state({{"main", expected}}));

  // The next start puts the window back there.
  fs::remove(log_);
  Process again = launch({});
  ASSERT_TRUE(wait_for([] { return logged("ready ").has_value(); })) << read_file(log_);
  const State restored = parse_state(*logged("ready "));
  EXPECT_EQ(restored.x, 40);
  EXPECT_EQ(restored.y, 30);
  EXPECT_EQ(restored.width, shrunk.width);
  EXPECT_EQ(restored.height, shrunk.height);
  command("close");
  EXPECT_EQ(again.wait(), 0);

  // A record whose corners are all off the monitors keeps its size, not its place.
  window::WindowRecord away{1000, 700, 30000, 30000, 30000, 30000, false, true, true, false};
  ASSERT_TRUE(window::save_window_state(state_file, {{"main", away}}).ok());
  fs::remove(log_);
  Process third = launch({});
  ASSERT_TRUE(wait_for([] { return logged("ready ").has_value(); })) << read_file(log_);
  const State guarded = parse_state(*logged("ready "));
  EXPECT_EQ(guarded.width, 1000);
  EXPECT_EQ(guarded.height, 700);
  EXPECT_LT(guarded.x, work.right);
  EXPECT_LT(guarded.y, work.bottom);
  command("close");
  EXPECT_EQ(third.wait(), 0);
  fs::remove(state_file);
}

// An instance that runs elevated made the mutex of the name with a
// security descriptor that launches at the ordinary level may not open:
// CreateMutexW answers ERROR_ACCESS_DENIED. The name is taken all the same,
// so a launch hands over to whoever answers for it.
TEST_F(ProbeTest, ALaunchHandsOverWhereTheMutexIsOutOfItsReach) {
  const std::wstring name = L"Local\\" + instance_name("com.tovra.desktop");
  SECURITY_ATTRIBUTES denied{sizeof denied, nullptr, FALSE};
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(D;;GA;;;WD)", SDDL_REVISION_1,
                                                                   &denied.lpSecurityDescriptor, nullptr));
  HANDLE held = CreateMutexW(&denied, FALSE, name.c_str());
  LocalFree(denied.lpSecurityDescriptor);
  ASSERT_NE(held, nullptr);
  HANDLE opened = CreateMutexW(nullptr, FALSE, name.c_str());
  ASSERT_EQ(opened, nullptr) << "the mutex is not out of reach here";
  ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

  // The first launch finds the name taken and nobody answering for it: it
  // runs on its own, answering for the name from then on.
  fs::remove(log_);
  Process first = launch({});
  ASSERT_NE(first.handle, nullptr);
  ASSERT_TRUE(wait_for([] { return logged("ready ").has_value(); })) << read_file(log_);
  EXPECT_EQ(command("maximize").maximized, 1);
  command("close");
  EXPECT_EQ(first.wait(), 0);
  CloseHandle(held);
  fs::remove(roaming_ / "com.tovra.desktop" / ".window-state.json");
}

TEST(Win32Opener, RefusesAddressesOutsideTheAllowedSchemes) {
  auto opener = make_opener();
  for (const char* address : {"file:///C:/windows/system32/notepad.exe", "C:\\windows\\system32\\notepad.exe",
                              "javascript:alert(1)", "ms-settings:display"}) {
    auto opened = opener->open(address);
    EXPECT_FALSE(opened.ok()) << address;
  }
}

// A recording program stands in for the system's tel: handler, registered
// as a handler is ("program" "log" "%1") in the machine's classes, which
// under Wine are the whole of HKEY_CLASSES_ROOT; one line per launch.
TEST(Win32Opener, HandsHostileAddressesToTheHandlerAsOneEscapedArgument) {
  const fs::path log = testing::make_temp_dir("win32-opener-") / "opened.txt";
  const std::wstring key = L"Software\\Classes\\tel";
  const std::wstring command = quoted((program_dir() / "tovra-url-recorder.exe").wstring()) + L" " +
                               quoted(log.wstring()) + L" \"%1\"";
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, key.c_str());
  ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"URL Protocol", REG_SZ, L"", sizeof(wchar_t)),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, (key + L"\\shell\\open\\command").c_str(), nullptr, REG_SZ,
                            command.c_str(), static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
  struct Unregister {
    std::wstring key;
    ~Unregister() { RegDeleteTreeW(HKEY_LOCAL_MACHINE, key.c_str()); }
  } unregister{key};

  const std::vector<std::pair<std::string, std::string>> cases = {
      {"tel:1\" --x \"2", "tel:1%22%20--x%20%222"},
      {"tel:123\\", "tel:123%5C"},
      {"tel:1\\\" /x", "tel:1%5C%22%20/x"},
      {"tel:+34 600^&calc|x", "tel:+34%20600%5E&calc%7Cx"},
  };
  auto opener = make_opener();
  for (const auto& [address, escaped] : cases) EXPECT_TRUE(opener->open(address).ok()) << address;
  std::vector<std::string> expected;
  for (const auto& [address, escaped] : cases) expected.push_back(escaped);
  std::sort(expected.begin(), expected.end());
  // The recorder takes exactly one address; a split one leaves no line. The
  // opener launches from the message loop, so this thread's messages are
  // dispatched while the test waits.
  std::vector<std::string> recorded;
  EXPECT_TRUE(wait_for([&] {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    recorded = lines_of(log);
    std::sort(recorded.begin(), recorded.end());
    return recorded == expected;
  })) << "recorded:\n" << read_file(log);
}

// No registry serves the WebView2 runtime: the real program meets its
// absence here, after the single-instance guard has let it through.
TEST(Win32Program, StopsWithAClearMessageWithoutTheWebView2Runtime) {
#if TOVRA_WEBVIEW2
  if (auto runtime = wv2::installed_runtime_version())
    GTEST_SKIP() << "a WebView2 runtime is installed here (" << *runtime << ")";
#endif
  const fs::path errors = testing::make_temp_dir("win32-program-") / "stderr.txt";
  Process program = start(program_dir() / TOVRA_PROGRAM, {}, errors);
  ASSERT_NE(program.handle, nullptr);
  EXPECT_EQ(program.wait(), 1);
  const std::string text = read_file(errors);
  EXPECT_TRUE(starts_with_view_error(text)) << text;
#if TOVRA_WEBVIEW2
  EXPECT_NE(text.find("the Microsoft Edge WebView2 runtime is not installed"), std::string::npos) << text;
#else
  EXPECT_NE(text.find("made without the WebView2 SDK"), std::string::npos) << text;
#endif
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}


}  // namespace
}  // namespace tovra::shell::win32
