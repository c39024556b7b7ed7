// The fake controller and the child window it hosts its view in.
#include "fake_controller.h"

#include <cstdio>

namespace tovra::shell::wv2::fake {
namespace {

constexpr wchar_t kHostClass[] = L"TovraFakeEngineHost";

std::string bool_text(BOOL value) { return value ? "true" : "false"; }

LRESULT CALLBACK host_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_ERASEBKGND) {
    // The view's background, as the engine shows it before a page paints.
    auto brush = reinterpret_cast<HBRUSH>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    RECT client;
    GetClientRect(hwnd, &client);
    FillRect(reinterpret_cast<HDC>(wparam), &client, brush != nullptr ? brush : GetSysColorBrush(COLOR_WINDOW));
    return TRUE;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

HWND make_host(HWND parent) {
  static const bool registered = [] {
    WNDCLASSEXW host_class{};
    host_class.cbSize = sizeof host_class;
    host_class.lpfnWndProc = &host_procedure;
    host_class.hInstance = GetModuleHandleW(nullptr);
    host_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    host_class.lpszClassName = kHostClass;
    return RegisterClassExW(&host_class) != 0;
  }();
  if (!registered || !IsWindow(parent)) return nullptr;
  return CreateWindowExW(0, kHostClass, L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

}  // namespace

ComPtr<Controller> Controller::make(ComPtr<FakeView> view) {
  HWND host = make_host(view->parent());
  if (host == nullptr) return nullptr;
  view->set_host(host);
  ComPtr<Controller> controller;
  controller.Attach(new Controller(std::move(view)));
  return controller;
}

Controller::~Controller() {
  // The last reference gone closes the view, as Close would.
  if (IsWindow(view_->host())) DestroyWindow(view_->host());
  view_->set_host(nullptr);
  view_->close();
  if (background_ != nullptr) DeleteObject(background_);
}

#define TOVRA_FAKE_OPEN(method) \
  if (view_->closed()) return view_->closed_call(method)

HRESULT Controller::get_CoreWebView2(ICoreWebView2** out) {
  TOVRA_FAKE_OPEN("get_CoreWebView2");
  return give_object(ComPtr<ICoreWebView2>(static_cast<ICoreWebView2*>(view_.Get())), out);
}

HRESULT Controller::put_Bounds(RECT bounds) {
  TOVRA_FAKE_OPEN("put_Bounds");
  view_->bounds_now = bounds;
  record(view_->name() + "\tput_Bounds\t" + std::to_string(bounds.left) + "," + std::to_string(bounds.top) + "," +
         std::to_string(bounds.right - bounds.left) + "x" + std::to_string(bounds.bottom - bounds.top));
  SetWindowPos(view_->host(), nullptr, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  return S_OK;
}

HRESULT Controller::get_Bounds(RECT* out) {
  TOVRA_FAKE_OPEN("get_Bounds");
  return put_out(view_->bounds_now, out);
}

HRESULT Controller::put_IsVisible(BOOL value) {
  TOVRA_FAKE_OPEN("put_IsVisible");
  view_->visible_now = value != FALSE;
  record(view_->name() + "\tput_IsVisible\t" + bool_text(value));
  ShowWindow(view_->host(), value ? SW_SHOWNA : SW_HIDE);
  return S_OK;
}

HRESULT Controller::get_IsVisible(BOOL* out) {
  TOVRA_FAKE_OPEN("get_IsVisible");
  return put_out<BOOL>(view_->visible_now, out);
}

HRESULT Controller::MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) {
  TOVRA_FAKE_OPEN("MoveFocus");
  record(view_->name() + "\tMoveFocus\t" + std::to_string(reason));
  SetFocus(view_->host());
  return S_OK;
}

HRESULT Controller::put_AllowExternalDrop(BOOL value) {
  TOVRA_FAKE_OPEN("put_AllowExternalDrop");
  view_->external_drop = value != FALSE;
  record(view_->name() + "\tput_AllowExternalDrop\t" + bool_text(value));
  return S_OK;
}

HRESULT Controller::put_DefaultBackgroundColor(COREWEBVIEW2_COLOR colour) {
  TOVRA_FAKE_OPEN("put_DefaultBackgroundColor");
  char text[16];
  std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", colour.A, colour.R, colour.G, colour.B);
  record(view_->name() + "\tput_DefaultBackgroundColor\t" + text);
  if (background_ != nullptr) DeleteObject(background_);
  background_ = CreateSolidBrush(RGB(colour.R, colour.G, colour.B));
  SetWindowLongPtrW(view_->host(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(background_));
  InvalidateRect(view_->host(), nullptr, TRUE);
  return S_OK;
}

HRESULT Controller::NotifyParentWindowPositionChanged() {
  TOVRA_FAKE_OPEN("NotifyParentWindowPositionChanged");
  record(view_->name() + "\tNotifyParentWindowPositionChanged");
  return S_OK;
}

HRESULT Controller::Close() {
  TOVRA_FAKE_OPEN("Close");
  record(view_->name() + "\tClose");
  // The engine's windows go before the parent's: closing after the parent
  // was destroyed is too late.
  if (!IsWindow(view_->parent())) violation(view_->name() + "\tClose after the parent window was destroyed");
  if (IsWindow(view_->host())) DestroyWindow(view_->host());
  view_->set_host(nullptr);
  view_->close();
  return S_OK;
}

#undef TOVRA_FAKE_OPEN

}  // namespace tovra::shell::wv2::fake
