// The desktop sign-in: it starts in the system browser with a challenge and
// ends when the browser hands back a tovra://auth link with a one-time code.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "signin/pkce.h"
#include "tovra/shell/app.h"
#include "tovra/url/url.h"

namespace tovra::signin {

// The web app's desktop sign-in page at the root of the web URL's origin,
// with the one query pair `challenge`.
url::Url sign_in_page_address(const url::Url& web_url, std::string_view challenge);

// The web app's session address with `code` and then `verifier`.
url::Url session_address(const url::Url& web_url, std::string_view code, std::string_view verifier);

// True for the session address of the web app, whatever its query.
bool is_session_address(const url::Url& address, const url::Url& web_url);

// The code of a sign-in link: host exactly "auth", the first `code` pair of
// the query after form decoding; nullopt when the link carries none.
std::optional<std::string> sign_in_code(const url::Url& link);

// Stores a new verifier in PendingLogin, then opens the sign-in page with its
// challenge in the system browser.
void start_desktop_sign_in(shell::App& app);
void start_desktop_sign_in(shell::App& app, const RandomSource& random);

// The deep-link handler: each sign-in link with a code consumes the pending
// verifier and sends the content view to the session address.
void finish_desktop_sign_in(shell::App& app, const std::vector<url::Url>& links);

// Carries out a completion that found the web app out of reach (kept in
// PendingCompletion): sends the content view to its address as a secret
// navigation. True when it did; the completion is used up either way.
bool resume_desktop_sign_in(shell::App& app);

// Unminimizes, shows and focuses the window `main`, then focuses its content
// view; failures are ignored.
void show_main_window(shell::App& app);

}  // namespace tovra::signin
