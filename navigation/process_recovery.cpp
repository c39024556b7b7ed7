// What becomes of a view whose web process has ended.
#include "navigation/process_recovery.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "config/web_url.h"
#include "navigation/navigation_policy.h"
#include "navigation/page_load_watcher.h"
#include "signin/sign_in.h"
#include "tovra/diagnostics.h"
#include "tovra/shell/local_pages.h"

namespace tovra::navigation {
namespace {

constexpr std::string_view kConnectionPagePath = "/index.html";

std::string_view reason_text(shell::ProcessEndReason reason) {
  switch (reason) {
    case shell::ProcessEndReason::crashed: return "crashed";
    case shell::ProcessEndReason::out_of_memory: return "out of memory";
    case shell::ProcessEndReason::ended_by_request: return "ended on request";
  }
  return "crashed";
}

bool is_connection_page(const url::Url& address) {
  return shell::is_local_page(address) && address.path() == kConnectionPagePath;
}

std::optional<std::string> first_query_value(const url::Url& address, std::string_view name) {
  auto query = address.query();
  if (!query) return std::nullopt;
  for (auto& [key, value] : url::parse_form_urlencoded(*query))
    if (key == name) return std::move(value);
  return std::nullopt;
}

}  // namespace

bool CrashHistory::too_many(Clock::time_point now) {
  while (!ends_.empty() && now - ends_.front() >= kCrashWindow) ends_.pop_front();
  ends_.push_back(now);
  return ends_.size() >= static_cast<std::size_t>(kCrashLimit);
}

std::optional<url::Url> return_target(const shell::ProcessGone& gone, const url::Url& web_url) {
  if (gone.secret) return std::nullopt;
  auto shown = url::Url::parse(gone.uri);
  if (!shown) return std::nullopt;
  std::optional<url::Url> target;
  if (is_connection_page(*shown)) {
    // The page was waiting for the web app already: where it would have gone stays.
    auto volver = first_query_value(*shown, "volver");
    if (!volver) return std::nullopt;
    auto parsed = url::Url::parse(*volver);
    if (!parsed) return std::nullopt;
    target = std::move(*parsed);
  } else {
    target = std::move(*shown);
  }
  if (!is_same_origin(*target, web_url)) return std::nullopt;
  // Its code and verifier are good once; the address is never opened again.
  if (signin::is_session_address(*target, web_url)) return std::nullopt;
  return target;
}

url::Url reopen_address(const std::optional<url::Url>& target, bool wait) {
  std::optional<url::Url> address;
  if (target) {
    address = fallback_address(*target);
  } else {
    auto page = url::Url::parse(shell::local_page_address(kConnectionPagePath));
    if (!page) std::abort();  // a fixed, well-formed address
    address = std::move(*page);
  }
  if (wait) address->append_query_pair(kWaitParameter, "1");
  return std::move(*address);
}

std::function<void(shell::WebView&, const shell::ProcessGone&)> content_process_watcher(
    std::function<Clock::time_point()> now) {
  auto history = std::make_shared<CrashHistory>();
  return [history, now = std::move(now)](shell::WebView& view, const shell::ProcessGone& gone) {
    bool wait = history->too_many(now());
    std::string line = "the web process of the view " + view.label() + " ended (" +
                       std::string(reason_text(gone.reason)) + ")";
    if (wait)
      line += std::string(", ") + std::to_string(kCrashLimit) +
              " times within a minute: the connection page waits for a retry";
    diagnostic(line);
    // Best effort: a view that cannot navigate keeps its last frame.
    (void)view.navigate(reopen_address(return_target(gone, web_url()), wait));
  };
}

void reload_title_bar(shell::WebView& view, const shell::ProcessGone& gone) {
  diagnostic("the web process of the view " + view.label() + " ended (" + std::string(reason_text(gone.reason)) +
             ")");
  auto page = url::Url::parse(shell::local_page_address("/titlebar.html"));
  if (!page) std::abort();  // a fixed, well-formed address
  (void)view.navigate(*page);
}

}  // namespace tovra::navigation
