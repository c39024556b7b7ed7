// The navigation policy and the new-window rule of the content view.
#include "navigation/navigation_policy.h"

#include "config/web_url.h"
#include "opener/open_in_browser.h"
#include "signin/sign_in.h"
#include "tovra/shell/local_pages.h"

namespace tovra::navigation {

namespace {

bool has_host(const url::Url& address, std::string_view host) {
  auto h = address.host();
  return h && *h == host;
}

}  // namespace

bool is_same_origin(const url::Url& address, const url::Url& web_url) {
  return address.origin() == web_url.origin();
}

bool is_same_origin_as_web_url(const url::Url& address) {
  return is_same_origin(address, web_url());
}

NavigationDecision decide_navigation(const url::Url& target, const url::Url& web_url,
                                     const std::optional<url::Url>& dev_server) {
  using enum NavigationDecision;
  if (shell::is_local_page(target)) return stay;
  if (target.scheme() == "about" || target.scheme() == "data") return stay;
  if (dev_server && target.origin() == dev_server->origin()) return stay;
  if (is_same_origin(target, web_url)) return stay;
  if (has_host(target, kSignInHost)) return start_sign_in;
  return open_in_browser;
}

bool navigation_policy(shell::App& app, const url::Url& target,
                       const std::optional<url::Url>& dev_server) {
  auto web = web_url();
  switch (decide_navigation(target, web, dev_server)) {
    case NavigationDecision::stay:
      // On the way back to the web app (from the connection page, as a rule),
      // a sign-in completion that found it out of reach goes first.
      if (is_same_origin(target, web) && signin::resume_desktop_sign_in(app)) return false;
      return true;
    case NavigationDecision::start_sign_in:
      // The sign-in host's address itself goes nowhere: the sign-in happens
      // on the web app's own desktop sign-in page in the system browser.
      signin::start_desktop_sign_in(app);
      return false;
    case NavigationDecision::open_in_browser:
      opener::open_in_browser(app, target.href());
      return false;
  }
  return false;
}

shell::NewWindowResponse new_window_rule(shell::App& app, const url::Url& requested) {
  opener::open_in_browser(app, requested.href());
  return shell::NewWindowResponse::deny;
}

}  // namespace tovra::navigation
