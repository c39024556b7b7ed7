// The fake view's events of what a page may use beyond what every page has:
// permission requests, screen capture, frames, notifications and full screen.
#include "fake_view.h"

namespace tovra::shell::wv2::fake {

std::shared_ptr<const PermissionOutcome> FakeView::request_permission(const std::string& uri,
                                                                      COREWEBVIEW2_PERMISSION_KIND kind,
                                                                      const std::string& frame) {
  auto outcome = std::make_shared<PermissionOutcome>();
  if (closed_) return outcome;
  record(name_ + "\tPermissionRequested\t" + uri + "\t" + std::to_string(static_cast<int>(kind)) +
         (frame.empty() ? "" : "\tframe " + frame));
  // A state the profile saved answers without asking anyone.
  if (auto saved = saved_permission(uri, kind); saved != COREWEBVIEW2_PERMISSION_STATE_DEFAULT) {
    outcome->from_profile = true;
    outcome->state = saved;
    return outcome;
  }
  ComPtr<PermissionRequested> args;
  args.Attach(new PermissionRequested(uri, kind, outcome));
  watch_for_nested_loops("PermissionRequested");
  // A frame's handlers hear it first and may keep it from the view's.
  if (auto found = frames_.find(frame); found != frames_.end()) {
    found->second->permission.raise(static_cast<ICoreWebView2Frame*>(found->second.Get()),
                                    static_cast<ICoreWebView2PermissionRequestedEventArgs2*>(args.Get()));
  }
  if (!args->handled()) {
    outcome->reached_view = true;
    permission_.raise(static_cast<ICoreWebView2*>(this), static_cast<ICoreWebView2PermissionRequestedEventArgs*>(args.Get()));
  }
  args->handlers_returned();
  return outcome;
}

std::shared_ptr<const ScreenCaptureOutcome> FakeView::start_screen_capture(const std::string& uri,
                                                                           const std::string& frame) {
  auto outcome = std::make_shared<ScreenCaptureOutcome>();
  if (closed_) return outcome;
  record(name_ + "\tScreenCaptureStarting\t" + uri + (frame.empty() ? "" : "\tframe " + frame));
  ComPtr<ScreenCaptureStarting> args;
  args.Attach(new ScreenCaptureStarting(uri, frame, outcome));
  watch_for_nested_loops("ScreenCaptureStarting");
  if (auto found = frames_.find(frame); found != frames_.end())
    found->second->screen_capture.raise(static_cast<ICoreWebView2Frame*>(found->second.Get()),
                                        static_cast<ICoreWebView2ScreenCaptureStartingEventArgs*>(args.Get()));
  if (!args->handled()) {
    outcome->reached_view = true;
    screen_capture_.raise(static_cast<ICoreWebView2*>(this),
                          static_cast<ICoreWebView2ScreenCaptureStartingEventArgs*>(args.Get()));
  }
  args->handlers_returned();
  return outcome;
}

void FakeView::add_frame(const std::string& name) {
  if (closed_) return;
  ComPtr<Frame> frame;
  frame.Attach(new Frame(name));
  frames_[name] = frame;
  record(name_ + "\tFrameCreated\t" + name);
  ComPtr<FrameCreated> args;
  args.Attach(new FrameCreated(frame));
  frame_created_.raise(static_cast<ICoreWebView2*>(this), static_cast<ICoreWebView2FrameCreatedEventArgs*>(args.Get()));
}

std::shared_ptr<const NotificationOutcome> FakeView::show_notification(const std::string& origin,
                                                                      const std::string& title,
                                                                      const std::string& body) {
  auto outcome = std::make_shared<NotificationOutcome>();
  if (closed_) return outcome;
  record(name_ + "\tNotificationReceived\t" + origin + "\t" + title);
  last_notification_.Attach(new Notification(title, body, outcome));
  ComPtr<NotificationReceived> args;
  args.Attach(new NotificationReceived(origin, last_notification_, outcome));
  watch_for_nested_loops("NotificationReceived");
  notification_.raise(static_cast<ICoreWebView2*>(this), static_cast<ICoreWebView2NotificationReceivedEventArgs*>(args.Get()));
  if (!outcome->handled) record(name_ + "\tthe engine shows the notification itself\t" + title);
  return outcome;
}

void FakeView::close_notification() {
  if (closed_ || !last_notification_) return;
  last_notification_->close_requested.raise(static_cast<ICoreWebView2Notification*>(last_notification_.Get()),
                                            static_cast<IUnknown*>(nullptr));
}

HRESULT FakeView::get_ContainsFullScreenElement(BOOL* out) {
  if (closed_) return closed_call("get_ContainsFullScreenElement");
  return put_out<BOOL>(full_screen_element_, out);
}

void FakeView::set_full_screen_element(bool contains) {
  if (closed_ || contains == full_screen_element_) return;
  full_screen_element_ = contains;
  record(name_ + "\tContainsFullScreenElementChanged\t" + (contains ? "true" : "false"));
  // The event has no arguments: the handler reads the property.
  full_screen_.raise(static_cast<ICoreWebView2*>(this), static_cast<IUnknown*>(nullptr));
}

}  // namespace tovra::shell::wv2::fake
