// The keys a browser gives the page it shows: reload, history, zoom, print.
#pragma once

#include <webkit2/webkit2.h>

namespace tovra::shell::gtk {

// Binds them to `view`. They act after the page has had the key: one that the
// page handles itself (preventDefault) stays the page's, as in a browser;
// only Alt+Left and Alt+Right, which WebKit never hands back, act first.
void bind_browser_keys(WebKitWebView* view);

}  // namespace tovra::shell::gtk
