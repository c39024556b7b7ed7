// The fake engine's permission requests and the profile's memory of them.
#include "fake_permissions.h"

#include <map>
#include <utility>

#include "fake_contract.h"
#include "win32.tasks.h"

namespace tovra::shell::wv2::fake {
namespace {

// "scheme://host[:port]" of an address: what the profile keeps states by.
std::string origin_of(const std::string& uri) {
  const auto scheme_end = uri.find("://");
  if (scheme_end == std::string::npos) return uri;
  return uri.substr(0, uri.find('/', scheme_end + 3));
}

std::map<std::pair<std::string, int>, COREWEBVIEW2_PERMISSION_STATE>& profile() {
  static std::map<std::pair<std::string, int>, COREWEBVIEW2_PERMISSION_STATE> saved;
  return saved;
}

DWORD ui_thread() {
  static const DWORD first = GetCurrentThreadId();
  return first;
}

}  // namespace

Deferral::Deferral(std::string what, std::function<void()> completed)
    : what_(std::move(what)), completed_(std::move(completed)), thread_(ui_thread()) {}

Deferral::~Deferral() {
  // The page waits until the deferral is completed: for ever, once no one holds it.
  if (!done_) violation(what_ + "\ta deferral was let go without Complete");
}

HRESULT Deferral::Complete() {
  if (done_) {
    violation(what_ + "\tComplete called twice");
    return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  }
  if (GetCurrentThreadId() != thread_) violation(what_ + "\tComplete off the user-interface thread");
  done_ = true;
  record(what_ + "\tdeferral completed");
  completed_();
  return S_OK;
}

HRESULT Decision::change(const char* method) {
  if (!decided_) return S_OK;
  violation(what_ + "\t" + method + " after it was decided");
  return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
}

void Decision::handled_changed() {
  // Set after a deferral was taken, the view's handlers have been raised already.
  if (deferred_) violation(what_ + "\tput_Handled after GetDeferral");
}

HRESULT Decision::take_deferral(ICoreWebView2Deferral** out, bool& deferred_mark, bool& completed_mark,
                                IUnknown* keep) {
  if (out == nullptr) return E_POINTER;
  if (decided_ || deferred_) return change("GetDeferral");
  deferred_ = deferred_mark = true;
  ComPtr<IUnknown> kept(keep);
  ComPtr<Deferral> deferral;
  deferral.Attach(new Deferral(what_, [this, kept, &completed_mark] {
    completed_mark = true;
    settle();
  }));
  *out = deferral.Detach();
  return S_OK;
}

HRESULT PermissionRequested::put_State(COREWEBVIEW2_PERMISSION_STATE value) {
  if (HRESULT late = change("put_State"); FAILED(late)) return late;
  state_ = value;
  return S_OK;
}

HRESULT PermissionRequested::put_SavesInProfile(BOOL value) {
  if (HRESULT late = change("put_SavesInProfile"); FAILED(late)) return late;
  saves_ = value;
  return S_OK;
}

HRESULT PermissionRequested::put_Handled(BOOL value) {
  if (HRESULT late = change("put_Handled"); FAILED(late)) return late;
  handled_changed();
  handled_ = value;
  return S_OK;
}

HRESULT PermissionRequested::GetDeferral(ICoreWebView2Deferral** out) {
  return take_deferral(out, outcome_->deferred, outcome_->completed,
                       static_cast<ICoreWebView2PermissionRequestedEventArgs*>(this));
}

void PermissionRequested::decide() {
  outcome_->state = state_;
  outcome_->saves_in_profile = saves_ != FALSE;
  if (state_ == COREWEBVIEW2_PERMISSION_STATE_DEFAULT) {
    // Nobody decided: the engine puts its own question to the user.
    record("permission request\t" + uri_ + "\tthe engine asks the user");
    return;
  }
  if (saves_) profile()[{origin_of(uri_), static_cast<int>(kind_)}] = state_;
}

ScreenCaptureStarting::ScreenCaptureStarting(std::string uri, std::string frame,
                                             std::shared_ptr<ScreenCaptureOutcome> outcome)
    : Decision("screen capture " + uri), uri_(std::move(uri)), outcome_(std::move(outcome)) {
  frame_.Attach(new FrameInfo(std::move(frame), uri_));
}

HRESULT ScreenCaptureStarting::put_Cancel(BOOL value) {
  if (HRESULT late = change("put_Cancel"); FAILED(late)) return late;
  cancel_ = value;
  return S_OK;
}

HRESULT ScreenCaptureStarting::put_Handled(BOOL value) {
  if (HRESULT late = change("put_Handled"); FAILED(late)) return late;
  handled_changed();
  handled_ = value;
  return S_OK;
}

HRESULT ScreenCaptureStarting::GetDeferral(ICoreWebView2Deferral** out) {
  return take_deferral(out, outcome_->deferred, outcome_->completed,
                       static_cast<ICoreWebView2ScreenCaptureStartingEventArgs*>(this));
}

void ScreenCaptureStarting::decide() {
  outcome_->cancelled = cancel_ != FALSE;
  if (!cancel_) record("screen capture\t" + uri_ + "\tthe engine shows its screen picker");
}

COREWEBVIEW2_PERMISSION_STATE saved_permission(const std::string& uri, COREWEBVIEW2_PERMISSION_KIND kind) {
  auto found = profile().find({origin_of(uri), static_cast<int>(kind)});
  return found == profile().end() ? COREWEBVIEW2_PERMISSION_STATE_DEFAULT : found->second;
}

void watch_for_nested_loops(const std::string& event) {
  win32::post_task([event] {
    if (inside_engine_handler()) violation("a handler of " + event + " ran the message loop");
  });
}

}  // namespace tovra::shell::wv2::fake
