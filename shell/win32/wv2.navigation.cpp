// A view's top-level navigations on the engine's events: the program's
// policy at NavigationStarting (which the engine raises again, with the same
// navigation id, at each redirect), the page-load watcher at
// NavigationCompleted, and the record of secret addresses.
#include <cstdio>

#include "wv2.load_error.h"
#include "wv2.webview.h"

namespace tovra::shell::wv2 {

void Wv2WebView::navigation_starting(ICoreWebView2NavigationStartingEventArgs* args) {
  if (args == nullptr) return;
  UINT64 id = 0;
  BOOL redirected = FALSE;
  const bool known = SUCCEEDED(args->get_NavigationId(&id));
  if (!known || FAILED(args->get_IsRedirected(&redirected))) redirected = FALSE;
  // A redirect goes on with the navigation it belongs to, and with its
  // secrecy: the address it leads to came from the secret one.
  if (!(redirected && id == navigation_id_)) {
    if (secret_recorded_) forget_secret_address();
    current_secret_ = next_secret_;
    next_secret_ = false;
  }
  if (known) navigation_id_ = id;
  navigating_.clear();
  referrer_.clear();
  ComPtr<ICoreWebView2HttpRequestHeaders> headers;
  LPWSTR referrer = nullptr;
  if (SUCCEEDED(args->get_RequestHeaders(&headers)) && headers && SUCCEEDED(headers->GetHeader(L"Referer", &referrer)))
    referrer_ = take_string(referrer);
  LPWSTR uri = nullptr;
  if (FAILED(args->get_Uri(&uri))) return;
  std::string address = take_string(uri);
  navigating_ = address;
  if (!options_.on_navigation) return;
  // Only top-level navigations come here; an address the program cannot
  // read is not followed.
  auto target = url::Url::parse(address);
  if (!target || !options_.on_navigation(*target)) {
    args->put_Cancel(TRUE);
    navigating_.clear();
  }
}

void Wv2WebView::navigation_completed(ICoreWebView2NavigationCompletedEventArgs* args) {
  first_page_end_->reached();  // loaded or failed
  if (args == nullptr) return;
  BOOL success = FALSE;
  COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
  if (FAILED(args->get_IsSuccess(&success))) return;
  navigating_.clear();
  LPWSTR source = nullptr;
  if (view_ && SUCCEEDED(view_->get_Source(&source))) shown_ = take_string(source);
  // The engine keeps a record of the visit (its history, the page's loads
  // in its disk cache) under the address the load started from: cleared
  // now, and again when the next page starts.
  if (current_secret_) {
    forget_secret_address();
    secret_recorded_ = true;
  }
  if (success) {
    if (options_.on_page_load) options_.on_page_load(true);
    return;
  }
  if (FAILED(args->get_WebErrorStatus(&status))) return;
  if (options_.on_page_load) options_.on_page_load(false);
  if (!watching_) return;
  LoadFailure failure{shown_, load_error(status),
                      "WebView2 web error status " + std::to_string(static_cast<int>(status)), current_secret_};
  watcher_(*this, failure);
}

void Wv2WebView::forget_secret_address() {
  secret_recorded_ = false;
  ComPtr<ICoreWebView2_13> view;
  ComPtr<ICoreWebView2Profile> profile;
  ComPtr<ICoreWebView2Profile2> clearing;
  if (!view_ || FAILED(view_.As(&view)) || FAILED(view->get_Profile(&profile)) || FAILED(profile.As(&clearing)))
    return;
  const std::string label = label_;
  clearing->ClearBrowsingData(
      COREWEBVIEW2_BROWSING_DATA_KINDS_DISK_CACHE | COREWEBVIEW2_BROWSING_DATA_KINDS_BROWSING_HISTORY,
      handler<ICoreWebView2ClearBrowsingDataCompletedHandler>([label](HRESULT result) {
        if (FAILED(result))
          std::fprintf(stderr, "[desktop] could not clear the record of a secret address in the view %s: %s\n",
                       label.c_str(), describe(result).c_str());
        return S_OK;
      }).Get());
}

}  // namespace tovra::shell::wv2
