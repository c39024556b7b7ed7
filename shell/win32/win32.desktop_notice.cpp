// The notification area's notices need no package identity and no WinRT,
// and name the program as its taskbar button does.
#include "win32.desktop_notice.h"

#include <shellapi.h>

#include <algorithm>

#include "win32.text.h"

namespace tovra::shell::win32 {
namespace {

constexpr UINT kIconId = 1;

NOTIFYICONDATAW icon_data(HWND hwnd) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = hwnd;
  data.uID = kIconId;
  return data;
}

template <std::size_t N>
void copy_text(wchar_t (&to)[N], const std::string& text) {
  const std::wstring wide_text = wide(text);
  const std::size_t count = std::min(wide_text.size(), N - 1);
  std::copy_n(wide_text.c_str(), count, to);
  to[count] = L'\0';
}

}  // namespace

DesktopNotice::DesktopNotice(HWND owner, std::function<void()> pressed) : owner_(owner), pressed_(std::move(pressed)) {
  static const bool registered = [] {
    WNDCLASSEXW notice_class{};
    notice_class.cbSize = sizeof notice_class;
    notice_class.lpfnWndProc = &DesktopNotice::procedure;
    notice_class.hInstance = GetModuleHandleW(nullptr);
    notice_class.lpszClassName = kNoticeWindowClass;
    return RegisterClassExW(&notice_class) != 0;
  }();
  if (!registered) return;
  // A top-level window that is never shown: the notification area sends to
  // top-level windows only.
  hwnd_ = CreateWindowExW(0, kNoticeWindowClass, L"", 0, 0, 0, 0, 0, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (hwnd_ != nullptr) SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

DesktopNotice::~DesktopNotice() {
  withdraw();
  if (hwnd_ != nullptr) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
}

bool DesktopNotice::add_icon() {
  if (icon_) return true;
  if (hwnd_ == nullptr) return false;
  NOTIFYICONDATAW data = icon_data(hwnd_);
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = kNoticeMessage;
  data.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(32512));  // the program's icon group
  if (data.hIcon == nullptr) data.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  if (owner_ != nullptr) GetWindowTextW(owner_, data.szTip, ARRAYSIZE(data.szTip));
  if (!Shell_NotifyIconW(NIM_ADD, &data)) return false;
  data.uVersion = NOTIFYICON_VERSION_4;
  Shell_NotifyIconW(NIM_SETVERSION, &data);
  icon_ = true;
  return true;
}

bool DesktopNotice::show(const std::string& title, const std::string& body) {
  if (!add_icon()) return false;
  NOTIFYICONDATAW data = icon_data(hwnd_);
  data.uFlags = NIF_INFO;
  copy_text(data.szInfoTitle, title);
  copy_text(data.szInfo, body.empty() ? std::string(" ") : body);  // an empty text would hide the notice
  data.dwInfoFlags = NIIF_USER | NIIF_LARGE_ICON | NIIF_RESPECT_QUIET_TIME;
  return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

void DesktopNotice::withdraw() {
  if (!icon_) return;
  NOTIFYICONDATAW data = icon_data(hwnd_);
  Shell_NotifyIconW(NIM_DELETE, &data);
  icon_ = false;
}

LRESULT CALLBACK DesktopNotice::procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<DesktopNotice*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (message == kNoticeMessage && self != nullptr && LOWORD(lparam) == NIN_BALLOONUSERCLICK) {
    if (self->pressed_) self->pressed_();
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace tovra::shell::win32
