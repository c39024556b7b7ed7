// Sends the content view back to the connection page when a page of the web
// app cannot be reached, with that page as the address to return to. An
// address with a secret in it is never handed to the page: it waits in
// program memory until the web app answers again.
#pragma once

#include <optional>
#include <string>

#include "tovra/shell/app.h"
#include "tovra/shell/webview.h"
#include "tovra/url/url.h"

namespace tovra::navigation {

// The status number that the Windows engine reports for a network failure of
// this kind, so that the diagnostic line reads the same on every platform;
// nullopt when the failure is not one of the web app being out of reach.
std::optional<int> network_status(shell::LoadError error);

// The connection page with `volver` set to the serialized failed address.
url::Url fallback_address(const url::Url& failed);

// The address up to the end of its path: no query, no fragment.
std::string without_query(const url::Url& address);

struct Fallback {
  url::Url page;  // the connection page, with the address to return to
  // A failed address that carries a secret (the session address with code
  // and verifier, or any load the shell started as a secret): the page
  // returns to the web URL instead, and this is loaded again, as a secret,
  // on the way back.
  std::optional<url::Url> withheld;
};

// Decides what a failed load leads to: the fallback when the failed page
// belongs to the web app and the cause is the network (and writes the
// diagnostic line), otherwise nullopt.
std::optional<Fallback> fallback_for(const shell::LoadFailure& failure, const url::Url& web_url);

// The watcher handed to the content view's watch_load_failures; a withheld
// address goes to signin::PendingCompletion.
void on_page_load_failed(shell::App& app, shell::WebView& view, const shell::LoadFailure& failure);

}  // namespace tovra::navigation
