// The fake engine's permission requests, deferrals and frames, with the
// engine's rules for them: a frame's request goes to the frame's handlers
// first and reaches the view's only unless they set Handled; a request left
// undecided without a deferral takes the engine's default (it asks the user);
// a deferral is completed once, on the user-interface thread, and the
// arguments are final once the handler returned or the deferral completed; a
// decision saves in the profile unless SavesInProfile is FALSE, and a saved
// one answers the origin's later requests of that kind without any event.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "fake_event.h"
#include "fake_objects.h"
#include "fake_webview2.h"

namespace tovra::shell::wv2::fake {

class Deferral final : public Stub_ICoreWebView2Deferral, public ComObject<Deferral> {
 public:
  Deferral(std::string what, std::function<void()> completed);
  ~Deferral() override;
  TOVRA_COM_UNKNOWN(ICoreWebView2Deferral)
  HRESULT STDMETHODCALLTYPE Complete() override;

 private:
  std::string what_;
  std::function<void()> completed_;
  DWORD thread_;
  bool done_ = false;
};

// What a deferral governs in an event's arguments: once the handlers have
// returned without one, or the one taken has been completed, the decision is
// made (decide()) and the arguments are final.
class Decision {
 public:
  bool deferred() const { return deferred_; }
  void handlers_returned() {
    if (!deferred_) settle();
  }

 protected:
  explicit Decision(std::string what) : what_(std::move(what)) {}
  virtual ~Decision() = default;
  virtual void decide() = 0;
  // S_OK while the arguments may still change; a violation after.
  HRESULT change(const char* method);
  // Handled is read when the frame's handlers return.
  void handled_changed();
  // A deferral whose completion makes the decision; `completed` is marked first.
  HRESULT take_deferral(ICoreWebView2Deferral** out, bool& deferred_mark, bool& completed_mark, IUnknown* keep);

 private:
  void settle() {
    decided_ = true;
    decide();
  }
  std::string what_;
  bool deferred_ = false, decided_ = false;
};

class PermissionRequested final : public Stub_ICoreWebView2PermissionRequestedEventArgs3,
                                  public ComObject<PermissionRequested>,
                                  public Decision {
 public:
  PermissionRequested(std::string uri, COREWEBVIEW2_PERMISSION_KIND kind, std::shared_ptr<PermissionOutcome> outcome)
      : Decision("permission request " + uri), uri_(std::move(uri)), kind_(kind), outcome_(std::move(outcome)) {}
  TOVRA_COM_UNKNOWN(ICoreWebView2PermissionRequestedEventArgs3, ICoreWebView2PermissionRequestedEventArgs2,
                    ICoreWebView2PermissionRequestedEventArgs)
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override { return give(uri_, out); }
  HRESULT STDMETHODCALLTYPE get_PermissionKind(COREWEBVIEW2_PERMISSION_KIND* out) override {
    return put_out(kind_, out);
  }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* out) override { return put_out<BOOL>(TRUE, out); }
  HRESULT STDMETHODCALLTYPE get_State(COREWEBVIEW2_PERMISSION_STATE* out) override { return put_out(state_, out); }
  HRESULT STDMETHODCALLTYPE put_State(COREWEBVIEW2_PERMISSION_STATE value) override;
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** out) override;
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* out) override { return put_out<BOOL>(handled_, out); }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override;
  HRESULT STDMETHODCALLTYPE get_SavesInProfile(BOOL* out) override { return put_out<BOOL>(saves_, out); }
  HRESULT STDMETHODCALLTYPE put_SavesInProfile(BOOL value) override;

  bool handled() const { return handled_ != FALSE; }

 private:
  void decide() override;

  std::string uri_;
  COREWEBVIEW2_PERMISSION_KIND kind_;
  std::shared_ptr<PermissionOutcome> outcome_;
  COREWEBVIEW2_PERMISSION_STATE state_ = COREWEBVIEW2_PERMISSION_STATE_DEFAULT;
  BOOL handled_ = FALSE, saves_ = TRUE;
};

// A frame of a view's page (the engine's objects stand for the view's
// direct child frames; a deeper frame's requests are raised on them).
class Frame final : public Stub_ICoreWebView2Frame6, public ComObject<Frame> {
 public:
  explicit Frame(std::string name) : name_(std::move(name)) {}
  TOVRA_COM_UNKNOWN(ICoreWebView2Frame6, ICoreWebView2Frame5, ICoreWebView2Frame4, ICoreWebView2Frame3,
                    ICoreWebView2Frame2, ICoreWebView2Frame)
  HRESULT STDMETHODCALLTYPE get_Name(LPWSTR* out) override { return give(name_, out); }
  HRESULT STDMETHODCALLTYPE add_PermissionRequested(ICoreWebView2FramePermissionRequestedEventHandler* h,
                                                    EventRegistrationToken* t) override {
    record("frame " + name_ + "\tadd_PermissionRequested");
    return permission.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_PermissionRequested(EventRegistrationToken t) override {
    return permission.remove(t);
  }
  HRESULT STDMETHODCALLTYPE add_ScreenCaptureStarting(ICoreWebView2FrameScreenCaptureStartingEventHandler* h,
                                                      EventRegistrationToken* t) override {
    record("frame " + name_ + "\tadd_ScreenCaptureStarting");
    return screen_capture.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_ScreenCaptureStarting(EventRegistrationToken t) override {
    return screen_capture.remove(t);
  }
  const std::string& name() const { return name_; }
  Event<ICoreWebView2FramePermissionRequestedEventHandler> permission;
  Event<ICoreWebView2FrameScreenCaptureStartingEventHandler> screen_capture;

 private:
  std::string name_;
};

class FrameCreated final : public Stub_ICoreWebView2FrameCreatedEventArgs, public ComObject<FrameCreated> {
 public:
  explicit FrameCreated(ComPtr<Frame> frame) : frame_(std::move(frame)) {}
  TOVRA_COM_UNKNOWN(ICoreWebView2FrameCreatedEventArgs)
  HRESULT STDMETHODCALLTYPE get_Frame(ICoreWebView2Frame** out) override {
    return give_object(ComPtr<ICoreWebView2Frame>(frame_.Get()), out);
  }

 private:
  ComPtr<Frame> frame_;
};

// getDisplayMedia()'s event: the same frame-first and deferral rules as a
// permission request; Cancel decides.
class ScreenCaptureStarting final : public Stub_ICoreWebView2ScreenCaptureStartingEventArgs,
                                    public ComObject<ScreenCaptureStarting>,
                                    public Decision {
 public:
  ScreenCaptureStarting(std::string uri, std::string frame, std::shared_ptr<ScreenCaptureOutcome> outcome);
  TOVRA_COM_UNKNOWN(ICoreWebView2ScreenCaptureStartingEventArgs)
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* out) override { return put_out<BOOL>(cancel_, out); }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) override;
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* out) override { return put_out<BOOL>(handled_, out); }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override;
  HRESULT STDMETHODCALLTYPE get_OriginalSourceFrameInfo(ICoreWebView2FrameInfo** out) override {
    return give_object(ComPtr<ICoreWebView2FrameInfo>(frame_.Get()), out);
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** out) override;
  bool handled() const { return handled_ != FALSE; }

 private:
  void decide() override;
  std::string uri_;
  ComPtr<FrameInfo> frame_;
  std::shared_ptr<ScreenCaptureOutcome> outcome_;
  BOOL cancel_ = FALSE, handled_ = FALSE;
};

// The state the profile keeps for `uri`'s origin and `kind`; DEFAULT when none.
COREWEBVIEW2_PERMISSION_STATE saved_permission(const std::string& uri, COREWEBVIEW2_PERMISSION_KIND kind);

// Posted before an event is raised: runs while a handler runs only if that
// handler ran the message loop, which the engine forbids.
void watch_for_nested_loops(const std::string& event);

}  // namespace tovra::shell::wv2::fake
