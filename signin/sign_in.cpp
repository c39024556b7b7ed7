// Start and completion of the desktop sign-in, and bringing the window forward.
#include "signin/sign_in.h"

#include <cstdlib>
#include <utility>

#include "config/web_url.h"
#include "opener/open_in_browser.h"
#include "signin/pending_completion.h"
#include "signin/pending_login.h"
#include "tovra/diagnostics.h"

namespace tovra::signin {

namespace {

constexpr std::string_view kSessionPath = "/api/desktop/session";

// Both addresses sit at the root of the web URL's origin whatever its path.
url::Url at_origin_root(const url::Url& web_url, std::string_view path) {
  auto address = web_url.resolve(path);
  // Only a web URL without a path hierarchy (mailto: and the like) fails here,
  // and such a build is refused when its web URL is checked at startup.
  if (!address) std::abort();
  return std::move(*address);
}

}  // namespace

url::Url sign_in_page_address(const url::Url& web_url, std::string_view challenge) {
  auto address = at_origin_root(web_url, "/desktop/login");
  address.append_query_pair("challenge", challenge);
  return address;
}

url::Url session_address(const url::Url& web_url, std::string_view code, std::string_view verifier) {
  auto address = at_origin_root(web_url, kSessionPath);
  address.append_query_pair("code", code);
  address.append_query_pair("verifier", verifier);
  return address;
}

bool is_session_address(const url::Url& address, const url::Url& web_url) {
  return address.origin() == web_url.origin() && address.path() == kSessionPath;
}

std::optional<std::string> sign_in_code(const url::Url& link) {
  // The host of a non-special scheme keeps its case: "AUTH" is not "auth".
  auto host = link.host();
  if (!host || *host != "auth") return std::nullopt;
  auto query = link.query();
  if (!query) return std::nullopt;
  for (auto& [name, value] : url::parse_form_urlencoded(*query))
    if (name == "code") return std::move(value);
  return std::nullopt;
}

void start_desktop_sign_in(shell::App& app) { start_desktop_sign_in(app, system_random); }

void start_desktop_sign_in(shell::App& app, const RandomSource& random) {
  std::string verifier = make_verifier(random);
  std::string challenge = s256_challenge(verifier);
  // Stored before the browser is asked, so the returning link finds it.
  app.state<PendingLogin>().replace(std::move(verifier));
  opener::open_in_browser(app, sign_in_page_address(web_url(), challenge).href());
}

void finish_desktop_sign_in(shell::App& app, const std::vector<url::Url>& links) {
  for (const auto& link : links) {
    auto code = sign_in_code(link);
    if (!code) continue;
    // Taken out before anything can fail: a verifier is never sent twice.
    auto verifier = app.state<PendingLogin>().take();
    if (!verifier) {
      diagnostic("sign-in link without a sign-in in progress");
      continue;
    }
    // This sign-in supersedes one that still waits for the web app.
    (void)app.state<PendingCompletion>().take();
    // The verifier must not outlive this request: the engine is told not to
    // keep the address in its disk cache.
    if (auto* view = app.webview("main"))
      (void)view->navigate(session_address(web_url(), *code, *verifier), shell::AddressSecrecy::secret);
    show_main_window(app);
  }
}

bool resume_desktop_sign_in(shell::App& app) {
  auto address = app.state<PendingCompletion>().take();
  if (!address) return false;
  auto* view = app.webview("main");
  return view && view->navigate(*address, shell::AddressSecrecy::secret).ok();
}

void show_main_window(shell::App& app) {
  if (auto* window = app.window("main")) {
    (void)window->unminimize();
    (void)window->show();
    (void)window->set_focus();
  }
  if (auto* view = app.webview("main")) (void)view->set_focus();
}

}  // namespace tovra::signin
