// The shell's windows on Win32, per-monitor DPI aware: the system reports
// and takes physical pixels, so only sizes given in logical pixels (creation,
// minimum size) cross the window's scale factor here.
#include "win32.window.h"

#include <dwmapi.h>
#include <windowsx.h>

#include <cmath>

#include "win32.dpi.h"
#include "win32.frame.h"
#include "win32.text.h"

namespace tovra::shell::win32 {
namespace {

constexpr wchar_t kWindowClass[] = L"TovraWindow";

WindowEvent event_of(WindowEvent::Kind kind) {
  WindowEvent event{};
  event.kind = kind;
  return event;
}

LONG scaled(double logical, double scale) { return static_cast<LONG>(std::lround(logical * scale)); }

COLORREF background_of(const WindowOptions& options) {
  if (!options.background) return GetSysColor(COLOR_WINDOW);
  return RGB(options.background->red, options.background->green, options.background->blue);
}

// The class's brush is the first window's background: the system paints it
// where a window has not painted yet (a new window, a fast resize).
bool register_class(COLORREF background) {
  static const bool registered = [background] {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.style = CS_HREDRAW | CS_VREDRAW;
    window_class.lpfnWndProc = DefWindowProcW;  // replaced per window below
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.hbrBackground = CreateSolidBrush(background);
    window_class.lpszClassName = kWindowClass;
    // The executable's icon group 32512, when it has one.
    window_class.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(32512));
    return RegisterClassExW(&window_class) != 0;
  }();
  return registered;
}

}  // namespace

Win32ShellWindow::Win32ShellWindow(const WindowOptions& options, std::function<void()> on_destroyed)
    : label_(options.label),
      frameless_(!options.decorations),
      resizable_(options.resizable),
      min_inner_size_(options.min_inner_size),
      on_destroyed_(std::move(on_destroyed)) {
  background_ = CreateSolidBrush(background_of(options));
}

Result<Win32ShellWindow*> Win32ShellWindow::create(const WindowOptions& options, std::function<void()> on_destroyed) {
  if (!register_class(background_of(options))) return fail(system_error("could not register the window class"));
  auto* self = new Win32ShellWindow(options, std::move(on_destroyed));

  // The monitor the window opens on: the primary one (where the system puts
  // a new window), with its scale factor for the logical sizes.
  const POINT origin{0, 0};
  HMONITOR monitor = MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY);
  const Monitor where = describe_monitor(monitor);
  const double scale = where.scale_factor;
  const LONG width = scaled(options.inner_size.width, scale);
  const LONG height = scaled(options.inner_size.height, scale);
  RECT frame{0, 0, width, height};
  // The children are not drawn over: no flash of the window's background
  // across the views while it is resized.
  const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  // A frameless window's inner size is its whole size; a framed one adds its frame.
  if (!self->frameless_) adjust_for_dpi(frame, style, 0, static_cast<UINT>(std::lround(scale * 96)));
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
    self->edges_ = ResizeEdges::create(
        hwnd, [self](POINT screen) { return self->hit_test(screen); }, [hwnd] { return resize_border(hwnd); });
    self->update_edges();
  }
  return self;
}

Win32ShellWindow::~Win32ShellWindow() {
  edges_.reset();
  DeleteObject(background_);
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
  return hwnd_ != nullptr ? static_cast<double>(window_dpi(hwnd_)) / USER_DEFAULT_SCREEN_DPI : 1.0;
}

bool Win32ShellWindow::can_resize() const {
  return hwnd_ != nullptr && resizable_ && !IsZoomed(hwnd_) && !IsIconic(hwnd_) && !fullscreen_;
}

LRESULT Win32ShellWindow::hit_test(POINT screen) const {
  if (!can_resize()) return HTCLIENT;
  RECT window;
  GetWindowRect(hwnd_, &window);
  const int border = resize_border(hwnd_);
  return edge_at(window, screen, border, 2 * border);
}

void Win32ShellWindow::update_edges() {
  if (edges_) edges_->update(can_resize());
}

void Win32ShellWindow::keep_edges_on_top() { update_edges(); }

void Win32ShellWindow::on_closing(std::function<void()> before_destroy) {
  closing_.push_back(std::move(before_destroy));
}

void Win32ShellWindow::run_closing() {
  // Once, while the window and its children still exist.
  auto hooks = std::move(closing_);
  closing_.clear();
  for (auto& hook : hooks) hook();
}

LRESULT Win32ShellWindow::handle(UINT message, WPARAM wparam, LPARAM lparam) {
  HWND hwnd = hwnd_;
  switch (message) {
    case WM_NCCALCSIZE:
      if (frameless_ && wparam == TRUE) {
        frameless_client_area(hwnd, *reinterpret_cast<NCCALCSIZE_PARAMS*>(lparam));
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
        if (!frameless_) adjust_for_dpi(frame, static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)), 0, window_dpi(hwnd));
        info->ptMinTrackSize = POINT{frame.right - frame.left, frame.bottom - frame.top};
        return 0;
      }
      break;
    case WM_PARENTNOTIFY:
      // A child window made at any time (an engine may make its windows
      // late) goes on top of the others: the edges go back above it.
      if (LOWORD(wparam) == WM_CREATE) update_edges();
      break;
    case WM_ERASEBKGND: {
      RECT client;
      GetClientRect(hwnd, &client);
      FillRect(reinterpret_cast<HDC>(wparam), &client, background_);
      return TRUE;
    }
    case WM_SIZE: {
      WindowEvent e = event_of(WindowEvent::Kind::resized);
      if (wparam != SIZE_MINIMIZED)
        e.size = PhysicalSize{static_cast<std::uint32_t>(LOWORD(lparam)), static_cast<std::uint32_t>(HIWORD(lparam))};
      emit(e);
      update_edges();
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
      // The system gives the keyboard focus to the window itself; it goes on
      // to the view that had it, which the engine does not do by itself.
      const LRESULT done = DefWindowProcW(hwnd, message, wparam, lparam);
      if (e.focused && HIWORD(wparam) == 0 && focus_target_) focus_target_();
      return done;
    }
    case WM_CLOSE:
      // Nothing vetoes: the window closes.
      emit(event_of(WindowEvent::Kind::close_requested));
      run_closing();
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY: {
      run_closing();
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

}  // namespace tovra::shell::win32
