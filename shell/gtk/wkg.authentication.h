// Credential challenges on WebKitGTK: WebKit's own handling puts a dialog
// with a realm text of the server's choosing over the view; a view's rule
// decides which challenges get that far.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>

#include "tovra/shell/webview.h"

namespace tovra::shell::gtk {

// Declines every challenge `view` meets that `rule` refuses (all of them
// when there is no rule) and leaves the rest to WebKit.
void guard_authentication(WebKitWebView* view, std::function<bool(const AuthenticationChallenge&)> rule);

}  // namespace tovra::shell::gtk
