// A page's notification shown as the desktop's own: a notice of the
// notification area under the program's icon and name, which Windows 10 and
// later show as a toast and keep in the notification centre.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace tovra::shell::win32 {

// The hidden window that hears the notification area's messages, by which a
// test finds it; kNoticeMessage carries them, NOTIFYICON_VERSION_4 style
// (the event in the low word of lParam).
inline constexpr wchar_t kNoticeWindowClass[] = L"TovraDesktopNotice";
inline constexpr UINT kNoticeMessage = WM_APP + 40;

// One notice at a time, as the notification area shows them: a new one takes
// the place of the one before.
class DesktopNotice {
 public:
  // `pressed` runs when the user presses the notice shown; the notification
  // area names the program as `owner`'s title does.
  DesktopNotice(HWND owner, std::function<void()> pressed);
  ~DesktopNotice();  // withdraws the notice
  DesktopNotice(const DesktopNotice&) = delete;
  DesktopNotice& operator=(const DesktopNotice&) = delete;

  // False when the system shows no notices (no notification area).
  bool show(const std::string& title, const std::string& body);
  // Takes the notice (and the program's icon) off the notification area.
  void withdraw();

 private:
  static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  bool add_icon();

  HWND owner_;
  std::function<void()> pressed_;
  HWND hwnd_ = nullptr;
  bool icon_ = false;
};

}  // namespace tovra::shell::win32
