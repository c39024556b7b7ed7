// The shell's windows on Win32, per-monitor DPI aware: the system reports
// and takes physical pixels, so only sizes given in logical pixels (creation,
// minimum size) cross the window's scale factor here.
#include "win32.window.h"

#include <dwmapi.h>
#include <shellscalingapi.h>
#include <windowsx.h>

#include <cmath>

#include "win32.text.h"

namespace tovra::shell::win32 {
namespace {

constexpr wchar_t kWindowClass[] = L"TovraWindow";

WindowEvent event_of(WindowEvent::Kind kind) {
  WindowEvent event{};
  event.kind = kind;
  return event;
}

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

Monitor describe(HMONITOR handle) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  GetMonitorInfoW(handle, &info);
  return Monitor{rect_of(info.rcMonitor), rect_of(info.rcWork), monitor_scale(handle)};
}

LONG scaled(double logical, double scale) { return static_cast<LONG>(std::lround(logical * scale)); }

bool register_class() {
  static const bool registered = [] {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.style = CS_HREDRAW | CS_VREDRAW;
    window_class.lpfnWndProc = DefWindowProcW;  // replaced per window below
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    window_class.lpszClassName = kWindowClass;
    // The executable's icon group 32512, when it has one.
    window_class.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(32512));
    return RegisterClassExW(&window_class) != 0;
  }();
  return registered;
}

}  // namespace

std::vector<Monitor> all_monitors() {
  std::vector<Monitor> monitors;
  EnumDisplayMonitors(
      nullptr, nullptr,
      [](HMONITOR handle, HDC, LPRECT, LPARAM list) -> BOOL {
        reinterpret_cast<std::vector<Monitor>*>(list)->push_back(describe(handle));
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&monitors));
  return monitors;
}

Win32ShellWindow::Win32ShellWindow(const WindowOptions& options, std::function<void()> on_destroyed)
    : label_(options.label),
      frameless_(!options.decorations),
      resizable_(options.resizable),
      min_inner_size_(options.min_inner_size),
      on_destroyed_(std::move(on_destroyed)) {}

Result<Win32ShellWindow*> Win32ShellWindow::create(const WindowOptions& options, std::function<void()> on_destroyed) {
  if (!register_class()) return fail(system_error("could not register the window class"));
  auto* self = new Win32ShellWindow(options, std::move(on_destroyed));

  // The monitor the window opens on: the primary one (where the system puts
  // a new window), with its scale factor for the logical sizes.
  const POINT origin{0, 0};
  HMONITOR monitor = MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY);
  const Monitor where = describe(monitor);
  const double scale = where.scale_factor;
  const LONG width = scaled(options.inner_size.width, scale);
  const LONG height = scaled(options.inner_size.height, scale);
  RECT frame{0, 0, width, height};
  const DWORD style = WS_OVERLAPPEDWINDOW | (options.resizable ? 0 : 0);
  // A frameless window's inner size is its whole size; a framed one adds its frame.
  if (!self->frameless_) AdjustWindowRectExForDpi(&frame, style, FALSE, 0, static_cast<UINT>(std::lround(scale * 96)));
  int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
  if (options.center) {
    const PhysicalRect& work = where.work_area;
    x = work.position.x + (static_cast<LONG>(work.size.width) - (frame.right - frame.left)) / 2;
    y = work.position.y + (static_cast<LONG>(work.size.height) - (frame.bottom - frame.top)) / 2;
  }
  const std::wstring title = wide(options.title);
  HWND hwnd = CreateWindowExW(0, kWindowClass, title.c_str(), style, x, y, frame.right - frame.left,
                              frame.bottom - frame.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (hwnd == nullptr) {
    std::string error = system_error("could not create the window \"" + options.label + "\"");
    delete self;
    return fail(error);
  }
  self->hwnd_ = hwnd;
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Win32ShellWindow::procedure));
  if (self->frameless_) {
    // Recompute the frame with the procedure that drops it; and keep the
    // system's drop shadow, which a window without a frame gets from a
    // one-pixel glass margin.
    if (options.shadow) {
      const MARGINS margins{0, 0, 1, 0};
      DwmExtendFrameIntoClientArea(hwnd, &margins);
    }
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return self;
}

Win32ShellWindow::~Win32ShellWindow() {
  if (hwnd_ != nullptr) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
}

LRESULT CALLBACK Win32ShellWindow::procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<Win32ShellWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(hwnd, message, wparam, lparam);
  return self->handle(message, wparam, lparam);
}

double Win32ShellWindow::scale() const {
  const UINT dpi = hwnd_ != nullptr ? GetDpiForWindow(hwnd_) : 0;
  return dpi == 0 ? 1.0 : static_cast<double>(dpi) / USER_DEFAULT_SCREEN_DPI;
}

LRESULT Win32ShellWindow::hit_test(POINT screen) const {
  if (!resizable_ || IsZoomed(hwnd_) || fullscreen_) return HTCLIENT;
  RECT window;
  GetWindowRect(hwnd_, &window);
  const UINT dpi = GetDpiForWindow(hwnd_);
  const int border_x = GetSystemMetricsForDpi(SM_CXSIZEFRAME, dpi) + GetSystemMetricsForDpi(SM_CXPADDEDBORDER, dpi);
  const int border_y = GetSystemMetricsForDpi(SM_CYSIZEFRAME, dpi) + GetSystemMetricsForDpi(SM_CXPADDEDBORDER, dpi);
  const bool left = screen.x < window.left + border_x;
  const bool right = screen.x >= window.right - border_x;
  const bool top = screen.y < window.top + border_y;
  const bool bottom = screen.y >= window.bottom - border_y;
  if (top && left) return HTTOPLEFT;
  if (top && right) return HTTOPRIGHT;
  if (bottom && left) return HTBOTTOMLEFT;
  if (bottom && right) return HTBOTTOMRIGHT;
  if (left) return HTLEFT;
  if (right) return HTRIGHT;
  if (top) return HTTOP;
  if (bottom) return HTBOTTOM;
  return HTCLIENT;
}

LRESULT Win32ShellWindow::handle(UINT message, WPARAM wparam, LPARAM lparam) {
  HWND hwnd = hwnd_;
  switch (message) {
    case WM_NCCALCSIZE:
      if (frameless_ && wparam == TRUE) {
        // The client area is the whole window. A maximized window reaches
        // past the monitor by its frame's width; keep its client area on the
        // monitor's work area.
        auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(lparam);
        if (IsZoomed(hwnd)) {
          MONITORINFO info{};
          info.cbSize = sizeof info;
          if (GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info))
            params->rgrc[0] = info.rcWork;
        }
        return 0;
      }
      break;
    case WM_NCHITTEST:
      if (frameless_) {
        const POINT point{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
        return hit_test(point);
      }
      break;
    case WM_NCACTIVATE:
      // Without a frame there is no caption to repaint in the inactive colours.
      if (frameless_) return DefWindowProcW(hwnd, message, wparam, -1);
      break;
    case WM_GETMINMAXINFO:
      if (min_inner_size_) {
        auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
        const double s = scale();
        RECT frame{0, 0, scaled(min_inner_size_->width, s), scaled(min_inner_size_->height, s)};
        if (!frameless_)
          AdjustWindowRectExForDpi(&frame, static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)), FALSE, 0,
                                   GetDpiForWindow(hwnd));
        info->ptMinTrackSize = POINT{frame.right - frame.left, frame.bottom - frame.top};
        return 0;
      }
      break;
    case WM_SIZE: {
      WindowEvent e = event_of(WindowEvent::Kind::resized);
      if (wparam != SIZE_MINIMIZED)
        e.size = PhysicalSize{static_cast<std::uint32_t>(LOWORD(lparam)), static_cast<std::uint32_t>(HIWORD(lparam))};
      emit(e);
      return 0;
    }
    case WM_MOVE: {
      if (IsIconic(hwnd)) return 0;
      RECT window;
      GetWindowRect(hwnd, &window);
      WindowEvent e = event_of(WindowEvent::Kind::moved);
      e.position = PhysicalPosition{window.left, window.top};
      emit(e);
      return 0;
    }
    case WM_DPICHANGED: {
      // The system suggests the rectangle that keeps the window's logical size.
      const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      WindowEvent e = event_of(WindowEvent::Kind::scale_factor_changed);
      e.scale_factor = static_cast<double>(LOWORD(wparam)) / USER_DEFAULT_SCREEN_DPI;
      emit(e);
      return 0;
    }
    case WM_ACTIVATE: {
      WindowEvent e = event_of(WindowEvent::Kind::focused);
      e.focused = LOWORD(wparam) != WA_INACTIVE;
      emit(e);
      break;
    }
    case WM_CLOSE:
      // Nothing vetoes: the window closes.
      emit(event_of(WindowEvent::Kind::close_requested));
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY: {
      emit(event_of(WindowEvent::Kind::destroyed));
      hwnd_ = nullptr;
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      if (on_destroyed_) on_destroyed_();
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

Status Win32ShellWindow::alive() const {
  if (hwnd_ == nullptr) return fail("the window \"" + label_ + "\" is closed");
  return {};
}

void Win32ShellWindow::emit(const WindowEvent& event) {
  // By index: a hook may register further hooks while it runs.
  for (std::size_t i = 0; i < hooks_.size(); ++i) {
    auto hook = hooks_[i];
    hook(event);
  }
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
  return std::optional<Monitor>{describe(monitor)};
}

Result<std::vector<Monitor>> Win32ShellWindow::available_monitors() {
  if (auto a = alive(); !a) return Error{a.error()};
  return all_monitors();
}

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
  if (!frameless_)
    AdjustWindowRectExForDpi(&frame, static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE)), FALSE, 0,
                             GetDpiForWindow(hwnd_));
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
    SetWindowLongPtrW(hwnd_, GWL_STYLE, (saved_style_ & ~static_cast<LONG_PTR>(WS_OVERLAPPEDWINDOW)) | WS_POPUP);
    const RECT& m = info.rcMonitor;
    SetWindowPos(hwnd_, HWND_TOP, m.left, m.top, m.right - m.left, m.bottom - m.top,
                 SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
  } else {
    SetWindowLongPtrW(hwnd_, GWL_STYLE, saved_style_);
    SetWindowPlacement(hwnd_, &saved_placement_);
    SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER);
  }
  fullscreen_ = fullscreen;
  return {};
}

Status Win32ShellWindow::on_event(std::function<void(const WindowEvent&)> hook) {
  if (auto a = alive(); !a) return a;
  if (!hook) return fail("an empty event hook");
  hooks_.push_back(std::move(hook));
  return {};
}

}  // namespace tovra::shell::win32
