// What the content view may show: the web app's own pages stay in the window,
// a trip to the sign-in host becomes a desktop sign-in, everything else goes
// to the system's default handler.
#pragma once

#include <optional>
#include <string_view>

#include "tovra/shell/app.h"
#include "tovra/url/url.h"

namespace tovra::navigation {

// Google's account sign-in pages; a navigation there starts the desktop sign-in.
inline constexpr std::string_view kSignInHost = "accounts.google.com";

enum class NavigationDecision { stay, open_in_browser, start_sign_in };

// The rules in their order; the first that applies decides. `dev_server` is
// the development server address, absent in the shipped configuration.
NavigationDecision decide_navigation(const url::Url& target, const url::Url& web_url,
                                     const std::optional<url::Url>& dev_server);

// True when `address` has the web app's origin (opaque origins match nothing).
bool is_same_origin(const url::Url& address, const url::Url& web_url);
bool is_same_origin_as_web_url(const url::Url& address);

// The content view's navigation hook: true lets the navigation go ahead. A
// page of the web app gives way to a sign-in completion that waits for it.
bool navigation_policy(shell::App& app, const url::Url& target,
                       const std::optional<url::Url>& dev_server = std::nullopt);

// The content view's new-window hook: the address goes to the system browser
// and the window is always refused.
shell::NewWindowResponse new_window_rule(shell::App& app, const url::Url& requested);

}  // namespace tovra::navigation
