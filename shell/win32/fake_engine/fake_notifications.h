// The fake engine's page notifications, with the engine's rules for them:
// one the handlers leave unhandled is shown by the engine's own interface;
// Handled cannot be undone; ReportShown, ReportClicked and ReportClosed fail
// with HRESULT_FROM_WIN32(ERROR_INVALID_STATE) on a notification not handled.
#pragma once

#include <memory>
#include <string>

#include "fake_event.h"
#include "fake_objects.h"
#include "fake_webview2.h"

namespace tovra::shell::wv2::fake {

class Notification final : public Stub_ICoreWebView2Notification, public ComObject<Notification> {
 public:
  Notification(std::string title, std::string body, std::shared_ptr<NotificationOutcome> outcome)
      : title_(std::move(title)), body_(std::move(body)), outcome_(std::move(outcome)) {}
  TOVRA_COM_UNKNOWN(ICoreWebView2Notification)
  HRESULT STDMETHODCALLTYPE get_Title(LPWSTR* out) override { return give(title_, out); }
  HRESULT STDMETHODCALLTYPE get_Body(LPWSTR* out) override { return give(body_, out); }
  HRESULT STDMETHODCALLTYPE add_CloseRequested(ICoreWebView2NotificationCloseRequestedEventHandler* h,
                                               EventRegistrationToken* t) override {
    return close_requested.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_CloseRequested(EventRegistrationToken t) override {
    return close_requested.remove(t);
  }
  HRESULT STDMETHODCALLTYPE ReportShown() override { return report("shown", outcome_->shown); }
  HRESULT STDMETHODCALLTYPE ReportClicked() override { return report("clicked", outcome_->clicked); }
  HRESULT STDMETHODCALLTYPE ReportClosed() override { return report("closed", outcome_->closed); }

  Event<ICoreWebView2NotificationCloseRequestedEventHandler> close_requested;

 private:
  HRESULT report(const char* what, int& count);
  std::string title_, body_;
  std::shared_ptr<NotificationOutcome> outcome_;
};

class NotificationReceived final : public Stub_ICoreWebView2NotificationReceivedEventArgs,
                                   public ComObject<NotificationReceived> {
 public:
  NotificationReceived(std::string origin, ComPtr<Notification> notification,
                       std::shared_ptr<NotificationOutcome> outcome)
      : origin_(std::move(origin)), notification_(std::move(notification)), outcome_(std::move(outcome)) {}
  TOVRA_COM_UNKNOWN(ICoreWebView2NotificationReceivedEventArgs)
  HRESULT STDMETHODCALLTYPE get_SenderOrigin(LPWSTR* out) override { return give(origin_, out); }
  HRESULT STDMETHODCALLTYPE get_Notification(ICoreWebView2Notification** out) override {
    return give_object(ComPtr<ICoreWebView2Notification>(notification_.Get()), out);
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* out) override { return put_out<BOOL>(outcome_->handled, out); }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override;

 private:
  std::string origin_;
  ComPtr<Notification> notification_;
  std::shared_ptr<NotificationOutcome> outcome_;
};

}  // namespace tovra::shell::wv2::fake
