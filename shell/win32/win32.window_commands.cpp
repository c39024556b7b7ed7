// The window's commands: each is applied before the next query on the
// user-interface thread returns.
#include "win32.dpi.h"
#include "win32.text.h"
#include "win32.window.h"

namespace tovra::shell::win32 {

Status Win32ShellWindow::maximize() {
  if (auto a = alive(); !a) return a;
  ShowWindow(hwnd_, SW_MAXIMIZE);
  return {};
}

Status Win32ShellWindow::unmaximize() {
  if (auto a = alive(); !a) return a;
  if (IsZoomed(hwnd_)) ShowWindow(hwnd_, SW_RESTORE);
  return {};
}

Status Win32ShellWindow::minimize() {
  if (auto a = alive(); !a) return a;
  ShowWindow(hwnd_, SW_MINIMIZE);
  return {};
}

Status Win32ShellWindow::unminimize() {
  if (auto a = alive(); !a) return a;
  if (IsIconic(hwnd_)) ShowWindow(hwnd_, SW_RESTORE);
  return {};
}

Status Win32ShellWindow::show() {
  if (auto a = alive(); !a) return a;
  if (!IsWindowVisible(hwnd_)) ShowWindow(hwnd_, SW_SHOW);
  return {};
}

Status Win32ShellWindow::set_focus() {
  if (auto a = alive(); !a) return a;
  // Allowed when this process has the foreground, or was granted it by the
  // launch that handed over (AllowSetForegroundWindow).
  SetForegroundWindow(hwnd_);
  SetFocus(hwnd_);
  return {};
}

Status Win32ShellWindow::center() {
  if (auto a = alive(); !a) return a;
  auto monitor = current_monitor();
  if (!monitor || !*monitor) return fail("no monitor holds the window");
  RECT window;
  GetWindowRect(hwnd_, &window);
  const PhysicalRect& work = (*monitor)->work_area;
  const LONG x = work.position.x + (static_cast<LONG>(work.size.width) - (window.right - window.left)) / 2;
  const LONG y = work.position.y + (static_cast<LONG>(work.size.height) - (window.bottom - window.top)) / 2;
  SetWindowPos(hwnd_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return {};
}

Status Win32ShellWindow::close() {
  if (auto a = alive(); !a) return a;
  // Posted: the caller (a page's command) finishes before the window goes.
  if (!PostMessageW(hwnd_, WM_CLOSE, 0, 0)) return fail(system_error("could not close the window"));
  return {};
}

Status Win32ShellWindow::start_dragging() {
  if (auto a = alive(); !a) return a;
  const int primary = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
  // A move begun after the release would follow the pointer until the next press.
  if ((GetAsyncKeyState(primary) & 0x8000) == 0) return fail("the primary button is not down");
  POINT cursor;
  GetCursorPos(&cursor);
  // The system's own move loop, as if the press had been on a caption; posted
  // so that the command returns before the loop takes over.
  ReleaseCapture();
  PostMessageW(hwnd_, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(cursor.x, cursor.y));
  return {};
}

Status Win32ShellWindow::set_size(PhysicalSize size) {
  if (auto a = alive(); !a) return a;
  if (size.width == 0 || size.height == 0) return fail("a window cannot be sized to nothing");
  RECT frame{0, 0, static_cast<LONG>(size.width), static_cast<LONG>(size.height)};
  if (!frameless_) adjust_for_dpi(frame, static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE)), 0, window_dpi(hwnd_));
  if (IsZoomed(hwnd_) || IsIconic(hwnd_)) {
    // The size the window comes back to.
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(hwnd_, &placement);
    placement.rcNormalPosition.right = placement.rcNormalPosition.left + (frame.right - frame.left);
    placement.rcNormalPosition.bottom = placement.rcNormalPosition.top + (frame.bottom - frame.top);
    if (!SetWindowPlacement(hwnd_, &placement)) return fail(system_error("could not size the window"));
    return {};
  }
  if (!SetWindowPos(hwnd_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                    SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE))
    return fail(system_error("could not size the window"));
  return {};
}

Status Win32ShellWindow::set_position(PhysicalPosition position) {
  if (auto a = alive(); !a) return a;
  if (IsZoomed(hwnd_) || IsIconic(hwnd_)) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(hwnd_, &placement);
    RECT& normal = placement.rcNormalPosition;
    OffsetRect(&normal, position.x - normal.left, position.y - normal.top);
    if (!SetWindowPlacement(hwnd_, &placement)) return fail(system_error("could not move the window"));
    return {};
  }
  if (!SetWindowPos(hwnd_, nullptr, position.x, position.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE))
    return fail(system_error("could not move the window"));
  return {};
}

Status Win32ShellWindow::set_resizable(bool resizable) {
  if (auto a = alive(); !a) return a;
  resizable_ = resizable;
  // The sizing frame stays for the system's snapping; without resizing the
  // edges answer as client area and maximizing is off.
  LONG_PTR style = GetWindowLongPtrW(hwnd_, GWL_STYLE);
  style = resizable ? (style | WS_MAXIMIZEBOX) : (style & ~static_cast<LONG_PTR>(WS_MAXIMIZEBOX));
  SetWindowLongPtrW(hwnd_, GWL_STYLE, style);
  update_edges();
  return {};
}

Status Win32ShellWindow::set_fullscreen(bool fullscreen) {
  if (auto a = alive(); !a) return a;
  if (fullscreen == fullscreen_) return {};
  if (fullscreen) {
    saved_style_ = GetWindowLongPtrW(hwnd_, GWL_STYLE);
    saved_placement_.length = sizeof saved_placement_;
    GetWindowPlacement(hwnd_, &saved_placement_);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), &info);
    // Not maximized while it covers the monitor: a window manager keeps a
    // maximized window to the work area. The placement remembers it.
    SetWindowLongPtrW(hwnd_, GWL_STYLE,
                      (saved_style_ & ~static_cast<LONG_PTR>(WS_OVERLAPPEDWINDOW | WS_MAXIMIZE)) | WS_POPUP);
    const RECT& m = info.rcMonitor;
    SetWindowPos(hwnd_, HWND_TOP, m.left, m.top, m.right - m.left, m.bottom - m.top,
                 SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
  } else {
    // Without the maximized mark, so that the placement maximizes it again
    // to the work area rather than leaving it as large as the monitor.
    SetWindowLongPtrW(hwnd_, GWL_STYLE, saved_style_ & ~static_cast<LONG_PTR>(WS_MAXIMIZE));
    SetWindowPlacement(hwnd_, &saved_placement_);
    SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER);
  }
  fullscreen_ = fullscreen;
  update_edges();
  return {};
}

Status Win32ShellWindow::on_event(std::function<void(const WindowEvent&)> hook) {
  if (auto a = alive(); !a) return a;
  if (!hook) return fail("an empty event hook");
  hooks_.push_back(std::move(hook));
  return {};
}

}  // namespace tovra::shell::win32
