// The engine says which origin sends a notification, not which frame: a
// frame can only have been refused the permission (wv2.features), so the web
// app's origin counts as its top-level page here.
#include "wv2.notifications.h"

namespace tovra::shell::wv2 {

PageNotifications::PageNotifications(ICoreWebView2* view, WebView& self, HWND owner,
                                     std::shared_ptr<const FeatureRules> rules)
    : self_(self), rules_(std::move(rules)), notice_(owner, [this] { pressed(); }) {
  ComPtr<ICoreWebView2_24> notifications;
  if (view == nullptr || FAILED(view->QueryInterface(IID_PPV_ARGS(&notifications)))) return;
  EventRegistrationToken token;
  notifications->add_NotificationReceived(
      handler<ICoreWebView2NotificationReceivedEventHandler>(
          [this, alive = alive_](ICoreWebView2*, ICoreWebView2NotificationReceivedEventArgs* args) {
            if (*alive && args != nullptr) received(args);
            return S_OK;
          })
          .Get(),
      &token);
}

// The notice goes with the object (DesktopNotice); the engine's objects are
// not called: by now the engine may have ended.
PageNotifications::~PageNotifications() { *alive_ = false; }

void PageNotifications::received(ICoreWebView2NotificationReceivedEventArgs* args) {
  // Handled in every case: the engine shows nothing of its own, and a
  // refused notification is never shown.
  args->put_Handled(TRUE);
  ComPtr<ICoreWebView2Notification> notification;
  LPWSTR origin = nullptr;
  if (FAILED(args->get_Notification(&notification)) || !notification || FAILED(args->get_SenderOrigin(&origin))) return;
  FeatureRequest request{{Feature::notifications}, std::nullopt, true};
  if (auto address = url::Url::parse(take_string(origin))) request.requester = std::move(*address);
  if (!rules_->decide || rules_->decide(request) != FeatureAnswer::allow) return;

  LPWSTR title = nullptr, body = nullptr;
  std::string title_text = SUCCEEDED(notification->get_Title(&title)) ? take_string(title) : std::string();
  std::string body_text = SUCCEEDED(notification->get_Body(&body)) ? take_string(body) : std::string();
  if (!notice_.show(title_text, body_text)) return;
  // The notice shown before is replaced: its page hears that it closed.
  if (shown_) {
    shown_->remove_CloseRequested(page_closes_);
    shown_->ReportClosed();
  }
  shown_ = notification;
  shown_->ReportShown();
  shown_->add_CloseRequested(handler<ICoreWebView2NotificationCloseRequestedEventHandler>(
                                 [this, alive = alive_](ICoreWebView2Notification* closing, IUnknown*) {
                                   if (!*alive || closing != shown_.Get()) return S_OK;
                                   // The page closed it itself.
                                   shown_->remove_CloseRequested(page_closes_);
                                   shown_.Reset();
                                   notice_.withdraw();
                                   return S_OK;
                                 })
                                 .Get(),
                             &page_closes_);
}

void PageNotifications::pressed() {
  if (!shown_) return;
  ComPtr<ICoreWebView2Notification> clicked = shown_;
  // The window first, so that the page's click handler finds itself shown
  // and focused.
  if (rules_->notification_pressed) rules_->notification_pressed(self_);
  (void)self_.set_focus();
  clicked->ReportClicked();
}

void PageNotifications::withdraw() {
  if (shown_) {
    shown_->remove_CloseRequested(page_closes_);
    shown_->ReportClosed();
    shown_.Reset();
  }
  notice_.withdraw();
}

}  // namespace tovra::shell::wv2
