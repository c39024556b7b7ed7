// The same rules as on every platform: the program's credential rule
// decides (its download rule: wv2.downloads; permission requests:
// wv2.features).
#include "wv2.requests.h"

#include "wv2.downloads.h"

namespace tovra::shell::wv2 {
namespace {

std::string current_address(ICoreWebView2* view) {
  LPWSTR source = nullptr;
  return SUCCEEDED(view->get_Source(&source)) ? take_string(source) : std::string();
}

void guard_authentication(ICoreWebView2* view, std::function<bool(const AuthenticationChallenge&)> rule) {
  ComPtr<ICoreWebView2_10> authentication;
  if (FAILED(view->QueryInterface(IID_PPV_ARGS(&authentication)))) return;
  EventRegistrationToken token;
  authentication->add_BasicAuthenticationRequested(
      handler<ICoreWebView2BasicAuthenticationRequestedEventHandler>(
          [rule](ICoreWebView2*, ICoreWebView2BasicAuthenticationRequestedEventArgs* args) {
            if (args == nullptr) return S_OK;
            LPWSTR uri = nullptr;
            std::string address = SUCCEEDED(args->get_Uri(&uri)) ? take_string(uri) : std::string();
            // Left alone, the engine asks the user; cancelled, the page gets
            // the server's answer without credentials.
            if (!rule || !rule(challenge_of(address))) args->put_Cancel(TRUE);
            return S_OK;
          })
          .Get(),
      &token);
}

void watch_process(ICoreWebView2* view, std::function<ViewNavigation()> navigation,
                   std::function<void(const ProcessGone&)> process_gone) {
  EventRegistrationToken token;
  view->add_ProcessFailed(handler<ICoreWebView2ProcessFailedEventHandler>(
                              [navigation, process_gone](ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs* args) {
                                if (sender == nullptr || args == nullptr) return S_OK;
                                COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
                                if (FAILED(args->get_ProcessFailedKind(&kind))) return S_OK;
                                // Only the end of the process that ran the view's page; the
                                // browser process's end closes the view (wv2.recovery).
                                if (kind != COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED) return S_OK;
                                ProcessGone gone{current_address(sender), navigation().secret, ProcessEndReason::crashed};
                                ComPtr<ICoreWebView2ProcessFailedEventArgs2> detail;
                                COREWEBVIEW2_PROCESS_FAILED_REASON reason{};
                                if (SUCCEEDED(args->QueryInterface(IID_PPV_ARGS(&detail))) &&
                                    SUCCEEDED(detail->get_Reason(&reason))) {
                                  if (reason == COREWEBVIEW2_PROCESS_FAILED_REASON_OUT_OF_MEMORY)
                                    gone.reason = ProcessEndReason::out_of_memory;
                                  if (reason == COREWEBVIEW2_PROCESS_FAILED_REASON_TERMINATED)
                                    gone.reason = ProcessEndReason::ended_by_request;
                                }
                                process_gone(gone);
                                return S_OK;
                              })
                              .Get(),
                          &token);
}

}  // namespace

AuthenticationChallenge challenge_of(const std::string& uri) {
  AuthenticationChallenge challenge;
  auto address = url::Url::parse(uri);
  if (!address) return challenge;
  challenge.scheme = address->scheme();
  if (auto host = address->host()) challenge.host = *host;
  challenge.port = address->port().value_or(0);
  return challenge;
}

void bind_requests(ICoreWebView2* view, const WebViewOptions& options, const std::string& app_id,
                   std::function<ViewNavigation()> navigation, std::function<void(const ProcessGone&)> process_gone) {
  bind_downloads(view, options.downloads, app_id, navigation);
  guard_authentication(view, options.on_authenticate);
  if (options.on_process_gone) watch_process(view, navigation, std::move(process_gone));
}

}  // namespace tovra::shell::wv2
