// A view's page notifications as the desktop's (win32.desktop_notice): each
// one the engine receives is put to the program's rules; a press on one runs
// the program's handler, focuses the view and reaches the page's click
// handler; the one still shown is withdrawn when the view closes.
#pragma once

#include <memory>

#include "tovra/shell/features.h"
#include "tovra/shell/webview.h"
#include "win32.desktop_notice.h"
#include "wv2.com.h"

namespace tovra::shell::wv2 {

class PageNotifications {
 public:
  // Binds NotificationReceived of `view` where the engine has it (otherwise
  // the engine's own permission answer is all there is).
  PageNotifications(ICoreWebView2* view, WebView& self, HWND owner, std::shared_ptr<const FeatureRules> rules);
  ~PageNotifications();
  PageNotifications(const PageNotifications&) = delete;
  PageNotifications& operator=(const PageNotifications&) = delete;

  // Takes the notification still shown off the desktop, telling the page.
  void withdraw();

 private:
  void received(ICoreWebView2NotificationReceivedEventArgs* args);
  void pressed();

  WebView& self_;
  std::shared_ptr<const FeatureRules> rules_;
  win32::DesktopNotice notice_;
  ComPtr<ICoreWebView2Notification> shown_;
  EventRegistrationToken page_closes_{};
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tovra::shell::wv2
