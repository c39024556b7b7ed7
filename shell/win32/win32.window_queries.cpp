// The window's queries, and the monitors they answer with.
#include <shellscalingapi.h>

#include "win32.text.h"
#include "win32.window.h"

namespace tovra::shell::win32 {
namespace {

PhysicalRect rect_of(const RECT& r) {
  return PhysicalRect{{r.left, r.top},
                      {static_cast<std::uint32_t>(std::max<LONG>(0, r.right - r.left)),
                       static_cast<std::uint32_t>(std::max<LONG>(0, r.bottom - r.top))}};
}

double monitor_scale(HMONITOR monitor) {
  UINT dpi_x = USER_DEFAULT_SCREEN_DPI, dpi_y = USER_DEFAULT_SCREEN_DPI;
  if (FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y)) || dpi_x == 0) return 1.0;
  return static_cast<double>(dpi_x) / USER_DEFAULT_SCREEN_DPI;
}

}  // namespace

Monitor describe_monitor(HMONITOR handle) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  GetMonitorInfoW(handle, &info);
  return Monitor{rect_of(info.rcMonitor), rect_of(info.rcWork), monitor_scale(handle)};
}

std::vector<Monitor> all_monitors() {
  std::vector<Monitor> monitors;
  EnumDisplayMonitors(
      nullptr, nullptr,
      [](HMONITOR handle, HDC, LPRECT, LPARAM list) -> BOOL {
        reinterpret_cast<std::vector<Monitor>*>(list)->push_back(describe_monitor(handle));
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&monitors));
  return monitors;
}

Result<bool> Win32ShellWindow::is_maximized() {
  if (auto a = alive(); !a) return Error{a.error()};
  return IsZoomed(hwnd_) != FALSE;
}

Result<bool> Win32ShellWindow::is_minimized() {
  if (auto a = alive(); !a) return Error{a.error()};
  return IsIconic(hwnd_) != FALSE;
}

Result<bool> Win32ShellWindow::is_fullscreen() {
  if (auto a = alive(); !a) return Error{a.error()};
  return fullscreen_;
}

Result<bool> Win32ShellWindow::is_visible() {
  if (auto a = alive(); !a) return Error{a.error()};
  return IsWindowVisible(hwnd_) != FALSE;
}

Result<PhysicalSize> Win32ShellWindow::inner_size() {
  if (auto a = alive(); !a) return Error{a.error()};
  if (IsIconic(hwnd_)) return PhysicalSize{};  // a minimized window shows no client area
  RECT client;
  if (!GetClientRect(hwnd_, &client)) return fail(system_error("could not read the window's size"));
  return rect_of(client).size;
}

Result<PhysicalPosition> Win32ShellWindow::outer_position() {
  if (auto a = alive(); !a) return Error{a.error()};
  RECT window;
  if (!GetWindowRect(hwnd_, &window)) return fail(system_error("could not read the window's place"));
  return PhysicalPosition{window.left, window.top};
}

Result<double> Win32ShellWindow::scale_factor() {
  if (auto a = alive(); !a) return Error{a.error()};
  return scale();
}

Result<std::optional<Monitor>> Win32ShellWindow::current_monitor() {
  if (auto a = alive(); !a) return Error{a.error()};
  HMONITOR monitor = MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONULL);
  if (monitor == nullptr) monitor = MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY);
  if (monitor == nullptr) return std::optional<Monitor>{};
  return std::optional<Monitor>{describe_monitor(monitor)};
}

Result<std::vector<Monitor>> Win32ShellWindow::available_monitors() {
  if (auto a = alive(); !a) return Error{a.error()};
  return all_monitors();
}

}  // namespace tovra::shell::win32
