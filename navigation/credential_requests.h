// Who may ask the user for a password inside the content view: only the web
// app's own origin. A frame of another site answering 401 must not put a
// credential dialog, with a realm text of its choosing, over the window.
#pragma once

#include "tovra/shell/webview.h"
#include "tovra/url/url.h"

namespace tovra::navigation {

// True when the challenge is the web app origin's or the configured proxy's
// (a proxy's challenge comes from the system's settings, never from a page).
bool may_ask_for_credentials(const shell::AuthenticationChallenge& challenge, const url::Url& web_url);

// The content view's hook: may_ask_for_credentials against the web URL, with
// a diagnostic line for each challenge it declines.
bool credential_request_rule(const shell::AuthenticationChallenge& challenge);

}  // namespace tovra::navigation
