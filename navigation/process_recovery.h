// Brings a view back when the engine's process behind it has ended: the
// content view reopens on the connection page with the page the user was on
// as its return target, the title bar reloads its page.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <optional>

#include "tovra/shell/webview.h"
#include "tovra/url/url.h"

namespace tovra::navigation {

using Clock = std::chrono::steady_clock;

// This many ends of the content view's process within kCrashWindow stop the
// automatic reopening, so that a page that crashes the engine cannot make the
// program spin: the connection page then waits for the user's retry.
inline constexpr int kCrashLimit = 3;
inline constexpr Clock::duration kCrashWindow = std::chrono::minutes(1);

// The connection page's query parameter that makes it wait for a press of its
// retry button instead of pinging on its own.
inline constexpr std::string_view kWaitParameter = "esperar";

class CrashHistory {
 public:
  // Notes an end at `now`; true when it is the kCrashLimit-th (or later)
  // within kCrashWindow, counting itself.
  bool too_many(Clock::time_point now);

 private:
  std::deque<Clock::time_point> ends_;
};

// The web app page to come back to after the view showing `gone.uri` lost its
// process: that page when it belongs to the web app, the return target of the
// connection page when that was shown; nullopt for anything else and for
// every address that may carry a secret (one reached by a navigation with a
// secret, the session address).
std::optional<url::Url> return_target(const shell::ProcessGone& gone, const url::Url& web_url);

// The connection page, with `volver` when there is a return target, and with
// the wait parameter when `wait`.
url::Url reopen_address(const std::optional<url::Url>& target, bool wait);

// The content view's handler, with its own history of ends; `now` is the clock.
std::function<void(shell::WebView&, const shell::ProcessGone&)> content_process_watcher(
    std::function<Clock::time_point()> now = Clock::now);

// The title-bar view's handler: loads the title bar page again.
void reload_title_bar(shell::WebView& view, const shell::ProcessGone& gone);

}  // namespace tovra::navigation
