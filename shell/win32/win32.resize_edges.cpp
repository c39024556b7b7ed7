// The band of resize edges: a transparent child window shaped by a region,
// answering hit tests for the window and handing presses to it.
#include "win32.resize_edges.h"

#include <windowsx.h>

namespace tovra::shell::win32 {
namespace {

constexpr wchar_t kBandClass[] = L"TovraResizeEdges";

const wchar_t* cursor_for(LRESULT edge) {
  switch (edge) {
    case HTLEFT:
    case HTRIGHT: return IDC_SIZEWE;
    case HTTOP:
    case HTBOTTOM: return IDC_SIZENS;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: return IDC_SIZENWSE;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: return IDC_SIZENESW;
    default: return IDC_ARROW;
  }
}

}  // namespace

std::unique_ptr<ResizeEdges> ResizeEdges::create(HWND window, std::function<LRESULT(POINT)> edge_at,
                                                 std::function<int()> width) {
  static const bool registered = [] {
    WNDCLASSEXW band_class{};
    band_class.cbSize = sizeof band_class;
    // Double presses too: on the top edge the system stretches the window
    // to the monitor's height.
    band_class.style = CS_DBLCLKS;
    band_class.lpfnWndProc = &ResizeEdges::procedure;
    band_class.hInstance = GetModuleHandleW(nullptr);
    band_class.lpszClassName = kBandClass;
    return RegisterClassExW(&band_class) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  if (!registered) return nullptr;
  std::unique_ptr<ResizeEdges> edges(new ResizeEdges(window, std::move(edge_at), std::move(width)));
  // Transparent: drawn after the children beneath, and drawing nothing.
  edges->band_ = CreateWindowExW(WS_EX_TRANSPARENT | WS_EX_NOPARENTNOTIFY, kBandClass, L"", WS_CHILD, 0, 0, 0, 0,
                                 window, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (edges->band_ == nullptr) return nullptr;
  SetWindowLongPtrW(edges->band_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(edges.get()));
  return edges;
}

ResizeEdges::~ResizeEdges() {
  if (band_ != nullptr && IsWindow(band_)) {
    SetWindowLongPtrW(band_, GWLP_USERDATA, 0);
    DestroyWindow(band_);
  }
}

void ResizeEdges::update(bool resizable) {
  if (!IsWindow(band_)) return;
  RECT client;
  GetClientRect(window_, &client);
  const int w = client.right, h = client.bottom, b = width_();
  if (!resizable || w <= 2 * b || h <= 2 * b) {
    ShowWindow(band_, SW_HIDE);
    return;
  }
  HRGN band = CreateRectRgn(0, 0, w, h);
  HRGN inside = CreateRectRgn(b, b, w - b, h - b);
  CombineRgn(band, band, inside, RGN_DIFF);
  DeleteObject(inside);
  SetWindowRgn(band_, band, FALSE);  // the system owns the region from here
  SetWindowPos(band_, HWND_TOP, 0, 0, w, h, SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

LRESULT CALLBACK ResizeEdges::procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<ResizeEdges*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(hwnd, message, wparam, lparam);
  switch (message) {
    case WM_NCHITTEST: {
      const LRESULT edge = self->edge_at_(POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
      // Inside (the window is being resized under the pointer): the view beneath answers.
      return edge == HTCLIENT || edge == HTNOWHERE ? HTTRANSPARENT : edge;
    }
    case WM_SETCURSOR:
      SetCursor(LoadCursorW(nullptr, cursor_for(LOWORD(lparam))));
      return TRUE;
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
      // The press goes to the window, whose default handling starts the
      // system's resizing for that edge.
      return SendMessageW(self->window_, message, wparam, lparam);
    case WM_ERASEBKGND:
      return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      BeginPaint(hwnd, &paint);
      EndPaint(hwnd, &paint);
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, message, wparam, lparam);
  }
}

}  // namespace tovra::shell::win32
