// The same rules as on every platform: the program's download and credential
// rules decide (permission requests are wv2.features').
#include "wv2.requests.h"

#include <memory>
#include <optional>

namespace tovra::shell::wv2 {
namespace {

std::string current_address(ICoreWebView2* view) {
  LPWSTR source = nullptr;
  return SUCCEEDED(view->get_Source(&source)) ? take_string(source) : std::string();
}

std::optional<url::Url> parsed(const std::string& address) {
  auto url = url::Url::parse(address);
  if (!url) return std::nullopt;
  return std::move(*url);
}

std::wstring folder_of(const std::wstring& path) { return path.substr(0, path.find_last_of(L"\\/") + 1); }
std::wstring name_of(const std::wstring& path) { return path.substr(path.find_last_of(L"\\/") + 1); }

bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void bind_downloads(ICoreWebView2* view, const std::optional<DownloadRules>& rules,
                    std::function<ViewNavigation()> navigation) {
  ComPtr<ICoreWebView2_4> downloads;
  if (FAILED(view->QueryInterface(IID_PPV_ARGS(&downloads)))) return;
  EventRegistrationToken token;
  downloads->add_DownloadStarting(
      handler<ICoreWebView2DownloadStartingEventHandler>(
          [rules, navigation](ICoreWebView2* sender, ICoreWebView2DownloadStartingEventArgs* args) -> HRESULT {
            if (sender == nullptr || args == nullptr) return S_OK;
            ComPtr<ICoreWebView2DownloadOperation> operation;
            LPWSTR uri = nullptr;
            if (!rules || FAILED(args->get_DownloadOperation(&operation)) || FAILED(operation->get_Uri(&uri))) {
              args->put_Cancel(TRUE);
              return S_OK;
            }
            std::string address_text = take_string(uri);
            auto address = url::Url::parse(address_text);
            // The engine names neither the frame nor the document that asked
            // for a download: only the answer to the view's own top-level
            // navigation counts as the top frame's, asked for by the document
            // its request names as Referer.
            const ViewNavigation now = navigation();
            const bool top_level = !now.navigating.empty() && now.navigating == address_text;
            DownloadRequest request{address ? *address : url::Url::parse("about:blank").value(), top_level,
                                    top_level ? parsed(now.referrer) : std::nullopt,
                                    parsed(current_address(sender))};
            if (!address || !rules->allow || !rules->allow(request)) {
              args->put_Cancel(TRUE);
              return S_OK;
            }
            LPWSTR proposed = nullptr;
            if (FAILED(args->get_ResultFilePath(&proposed)) || proposed == nullptr) {
              args->put_Cancel(TRUE);
              return S_OK;
            }
            std::wstring path(proposed);
            CoTaskMemFree(proposed);
            std::wstring folder = folder_of(path);
            std::string suggested = win32::utf8(name_of(path));
            // No existing file is replaced: the first free name of the rules'.
            for (unsigned attempt = 0; attempt < 1000; ++attempt) {
              std::wstring candidate =
                  folder + win32::wide(rules->file_name ? rules->file_name(suggested, attempt) : suggested);
              if (!exists(candidate)) return args->put_ResultFilePath(candidate.c_str());
            }
            args->put_Cancel(TRUE);
            return S_OK;
          })
          .Get(),
      &token);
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

void bind_requests(ICoreWebView2* view, const WebViewOptions& options, std::function<ViewNavigation()> navigation,
                   std::function<void(const ProcessGone&)> process_gone) {
  bind_downloads(view, options.downloads, navigation);
  guard_authentication(view, options.on_authenticate);
  if (options.on_process_gone) watch_process(view, navigation, std::move(process_gone));
}

}  // namespace tovra::shell::wv2
