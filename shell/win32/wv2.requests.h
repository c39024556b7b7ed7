// What a view's pages ask beyond navigation: downloads, HTTP
// authentication, and the end of the process that ran them.
#pragma once

#include <functional>
#include <string>

#include "tovra/shell/webview.h"
#include "wv2.com.h"

namespace tovra::shell::wv2 {

// What the view knows of its own navigations when a request comes.
struct ViewNavigation {
  bool secret = false;     // the current page came from a secret navigation
  std::string navigating;  // the top-level navigation under way (started, not completed), if any
  std::string referrer;    // its request's Referer, the document that started it, if any
};

// `app_id`: the application identity, for the notices of saved downloads.
void bind_requests(ICoreWebView2* view, const WebViewOptions& options, const std::string& app_id,
                   std::function<ViewNavigation()> navigation, std::function<void(const ProcessGone&)> process_gone);

// The challenge of a request to `uri`, as the program's rule judges it.
AuthenticationChallenge challenge_of(const std::string& uri);

}  // namespace tovra::shell::wv2
