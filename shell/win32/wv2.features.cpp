// The engine names the origin that asks, not the frame. A frame's request
// (and its getDisplayMedia()) reaches the handlers of the frame's own object
// first (ICoreWebView2Frame3 and 6), which take it away from the view's:
// whatever the view's handlers hear is the top-level document's.
#include "wv2.features.h"

#include <memory>
#include <vector>

#include "win32.permission_dialog.h"

namespace tovra::shell::wv2 {
namespace {

std::vector<Feature> features_of(COREWEBVIEW2_PERMISSION_KIND kind) {
  switch (kind) {
    case COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS: return {Feature::notifications};
    case COREWEBVIEW2_PERMISSION_KIND_CAMERA: return {Feature::camera};
    case COREWEBVIEW2_PERMISSION_KIND_MICROPHONE: return {Feature::microphone};
    case COREWEBVIEW2_PERMISSION_KIND_CLIPBOARD_READ: return {Feature::clipboard_read};
    default: return {Feature::other};
  }
}

void put_state(ICoreWebView2PermissionRequestedEventArgs* args, bool allowed) {
  args->put_State(allowed ? COREWEBVIEW2_PERMISSION_STATE_ALLOW : COREWEBVIEW2_PERMISSION_STATE_DENY);
}

// Decides one request; for a question to the user the engine waits on a
// deferral until the dialog is answered (its handler must not wait itself).
void answer(ICoreWebView2PermissionRequestedEventArgs* args, const FeatureRules& rules, HWND owner, bool main_frame) {
  COREWEBVIEW2_PERMISSION_KIND kind = COREWEBVIEW2_PERMISSION_KIND_UNKNOWN_PERMISSION;
  LPWSTR uri = nullptr;
  FeatureRequest request;
  if (SUCCEEDED(args->get_PermissionKind(&kind))) request.features = features_of(kind);
  if (SUCCEEDED(args->get_Uri(&uri)))
    if (auto address = url::Url::parse(take_string(uri))) request.requester = std::move(*address);
  request.from_main_frame = main_frame;
  // Nothing is kept in the profile: the engine would answer later requests
  // of the origin by itself, frames' and top-level alike, and the user is
  // asked once per request.
  ComPtr<ICoreWebView2PermissionRequestedEventArgs3> saving;
  if (SUCCEEDED(args->QueryInterface(IID_PPV_ARGS(&saving)))) saving->put_SavesInProfile(FALSE);

  FeatureAnswer verdict = rules.decide ? rules.decide(request) : FeatureAnswer::deny;
  if (verdict == FeatureAnswer::ask_user && !rules.prompt) verdict = FeatureAnswer::deny;
  if (verdict != FeatureAnswer::ask_user) {
    put_state(args, verdict == FeatureAnswer::allow);
    return;
  }
  ComPtr<ICoreWebView2Deferral> deferral;
  if (FAILED(args->GetDeferral(&deferral)) || !deferral) {
    put_state(args, false);
    return;
  }
  ComPtr<ICoreWebView2PermissionRequestedEventArgs> held(args);
  win32::ask_permission(owner, rules.prompt(request), [held, deferral](bool allowed) {
    put_state(held.Get(), allowed);
    deferral->Complete();
  });
}

// getDisplayMedia(): allowed, the engine shows its own screen picker;
// refused, the capture is cancelled before any picker.
void answer_capture(ICoreWebView2ScreenCaptureStartingEventArgs* args, const FeatureRules& rules, HWND owner,
                    bool main_frame) {
  FeatureRequest request{{Feature::screen}, std::nullopt, main_frame};
  ComPtr<ICoreWebView2FrameInfo> frame;
  LPWSTR source = nullptr;
  if (SUCCEEDED(args->get_OriginalSourceFrameInfo(&frame)) && frame && SUCCEEDED(frame->get_Source(&source)))
    if (auto address = url::Url::parse(take_string(source))) request.requester = std::move(*address);
  FeatureAnswer verdict = rules.decide ? rules.decide(request) : FeatureAnswer::deny;
  if (verdict == FeatureAnswer::ask_user && !rules.prompt) verdict = FeatureAnswer::deny;
  if (verdict != FeatureAnswer::ask_user) {
    args->put_Cancel(verdict == FeatureAnswer::allow ? FALSE : TRUE);
    return;
  }
  ComPtr<ICoreWebView2Deferral> deferral;
  if (FAILED(args->GetDeferral(&deferral)) || !deferral) {
    args->put_Cancel(TRUE);
    return;
  }
  ComPtr<ICoreWebView2ScreenCaptureStartingEventArgs> held(args);
  win32::ask_permission(owner, rules.prompt(request), [held, deferral](bool allowed) {
    held->put_Cancel(allowed ? FALSE : TRUE);
    deferral->Complete();
  });
}

void watch_frame(ICoreWebView2Frame* frame, std::shared_ptr<const FeatureRules> rules, HWND owner) {
  EventRegistrationToken token;
  ComPtr<ICoreWebView2Frame6> captures;
  if (frame != nullptr && SUCCEEDED(frame->QueryInterface(IID_PPV_ARGS(&captures))))
    captures->add_ScreenCaptureStarting(
        handler<ICoreWebView2FrameScreenCaptureStartingEventHandler>(
            [rules, owner](ICoreWebView2Frame*, ICoreWebView2ScreenCaptureStartingEventArgs* args) {
              if (args == nullptr) return S_OK;
              args->put_Handled(TRUE);
              answer_capture(args, *rules, owner, false);
              return S_OK;
            })
            .Get(),
        &token);
  ComPtr<ICoreWebView2Frame3> requests;
  if (frame == nullptr || FAILED(frame->QueryInterface(IID_PPV_ARGS(&requests)))) return;
  requests->add_PermissionRequested(
      handler<ICoreWebView2FramePermissionRequestedEventHandler>(
          [rules, owner](ICoreWebView2Frame*, ICoreWebView2PermissionRequestedEventArgs2* args) {
            if (args == nullptr) return S_OK;
            // Set before anything else: the view's handlers must not hear it.
            args->put_Handled(TRUE);
            answer(args, *rules, owner, false);
            return S_OK;
          })
          .Get(),
      &token);
}

}  // namespace

void bind_features(ICoreWebView2* view, WebView& self, HWND owner, const std::optional<FeatureRules>& given) {
  auto rules = std::make_shared<const FeatureRules>(given.value_or(FeatureRules{}));
  // Without the frames' own events nothing tells a frame's request from the
  // top-level document's: every request then counts as a frame's.
  ComPtr<ICoreWebView2_4> frames;
  const bool frames_known = SUCCEEDED(view->QueryInterface(IID_PPV_ARGS(&frames)));
  EventRegistrationToken token;
  if (frames_known)
    frames->add_FrameCreated(handler<ICoreWebView2FrameCreatedEventHandler>(
                                 [rules, owner](ICoreWebView2*, ICoreWebView2FrameCreatedEventArgs* args) {
                                   ComPtr<ICoreWebView2Frame> frame;
                                   if (args != nullptr && SUCCEEDED(args->get_Frame(&frame)))
                                     watch_frame(frame.Get(), rules, owner);
                                   return S_OK;
                                 })
                                 .Get(),
                             &token);
  view->add_PermissionRequested(handler<ICoreWebView2PermissionRequestedEventHandler>(
                                    [rules, owner, frames_known](ICoreWebView2*,
                                                                 ICoreWebView2PermissionRequestedEventArgs* args) {
                                      if (args != nullptr) answer(args, *rules, owner, frames_known);
                                      return S_OK;
                                    })
                                    .Get(),
                                &token);
  ComPtr<ICoreWebView2_27> captures;
  if (SUCCEEDED(view->QueryInterface(IID_PPV_ARGS(&captures))))
    captures->add_ScreenCaptureStarting(
        handler<ICoreWebView2ScreenCaptureStartingEventHandler>(
            [rules, owner, frames_known](ICoreWebView2*, ICoreWebView2ScreenCaptureStartingEventArgs* args) {
              if (args != nullptr) answer_capture(args, *rules, owner, frames_known);
              return S_OK;
            })
            .Get(),
        &token);
  if (rules->full_screen)
    view->add_ContainsFullScreenElementChanged(
        handler<ICoreWebView2ContainsFullScreenElementChangedEventHandler>(
            [rules, &self](ICoreWebView2* sender, IUnknown*) {
              BOOL contains = FALSE;
              if (sender != nullptr && SUCCEEDED(sender->get_ContainsFullScreenElement(&contains)))
                rules->full_screen(self, contains != FALSE);
              return S_OK;
            })
            .Get(),
        &token);
}

}  // namespace tovra::shell::wv2
