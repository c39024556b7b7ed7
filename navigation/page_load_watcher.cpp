// The page-load watcher of the content view.
#include "navigation/page_load_watcher.h"

#include <cstdlib>
#include <string>

#include "config/web_url.h"
#include "navigation/navigation_policy.h"
#include "signin/pending_completion.h"
#include "signin/sign_in.h"
#include "tovra/diagnostics.h"
#include "tovra/shell/local_pages.h"

namespace tovra::navigation {

std::optional<int> network_status(shell::LoadError error) {
  using enum shell::LoadError;
  switch (error) {
    case cannot_connect: return 12;
    case connection_aborted: return 9;
    case connection_reset: return 10;
    case disconnected: return 11;
    case host_name_not_resolved: return 13;
    case server_unreachable: return 6;
    case timed_out: return 7;
    case certificate:
    case cancelled:
    case other: return std::nullopt;
  }
  return std::nullopt;
}

url::Url fallback_address(const url::Url& failed) {
  auto address = url::Url::parse(shell::local_page_address("/index.html"));
  if (!address) std::abort();  // a fixed, well-formed address
  address->append_query_pair("volver", failed.href());
  return std::move(*address);
}

std::string without_query(const url::Url& address) {
  std::string_view href = address.href(), path = address.path();
  return std::string(href.substr(0, static_cast<std::size_t>(path.data() + path.size() - href.data())));
}

std::optional<Fallback> fallback_for(const shell::LoadFailure& failure, const url::Url& web_url) {
  auto status = network_status(failure.error);
  if (!status) return std::nullopt;
  auto failed = url::Url::parse(failure.uri);
  if (!failed) return std::nullopt;
  // Foreign sites and the local pages are left alone; the connection page
  // failing can therefore never lead back to itself.
  if (!is_same_origin(*failed, web_url)) return std::nullopt;
  std::string did_not_load = " did not load (" + std::to_string(*status) + ")";
  if (failure.secret || signin::is_session_address(*failed, web_url)) {
    diagnostic(without_query(*failed) + did_not_load);
    return Fallback{fallback_address(web_url), std::move(*failed)};
  }
  diagnostic(failed->href() + did_not_load);
  return Fallback{fallback_address(*failed), std::nullopt};
}

void on_page_load_failed(shell::App& app, shell::WebView& view, const shell::LoadFailure& failure) {
  auto fallback = fallback_for(failure, web_url());
  if (!fallback) return;
  if (fallback->withheld) app.state<signin::PendingCompletion>().replace(std::move(*fallback->withheld));
  // Best effort: a navigation that cannot start leaves the engine's own page.
  (void)view.navigate(fallback->page);
}

}  // namespace tovra::navigation
