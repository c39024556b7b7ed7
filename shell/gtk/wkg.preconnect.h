// A connection to an origin opened ahead of its first request, while the
// view's first page is still on its way.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace tovra::shell::gtk {

// Has the network process of `view`'s context resolve the host of `origin`
// ("https://host[:port]") and open its connection, TLS handshake included,
// for the view's later requests to take over. No request is sent.
void preconnect(WebKitWebView* view, const std::string& origin);

}  // namespace tovra::shell::gtk
