// The local pages on WebView2: every view answers requests for the local
// page origin (plain http on the reserved host) from the program's pages.
#pragma once

#include "tovra/shell/app.h"
#include "wv2.com.h"

namespace tovra::shell::wv2 {

// The filter pattern the views register: "http://tovra.localhost/*".
std::wstring local_page_filter();

// Answers the view's requests for the local page origin through `server`.
HRESULT serve_local_pages(ICoreWebView2* view, ICoreWebView2Environment* environment, LocalPageServer server);

// The engine's response to one request, built from the program's answer.
HRESULT local_page_response(ICoreWebView2Environment* environment, const LocalPageResponse& page,
                            ICoreWebView2WebResourceResponse** response);

}  // namespace tovra::shell::wv2
