// Sends the content view back to the connection page when a page of the web
// app cannot be reached, with that page as the address to return to.
#pragma once

#include <optional>

#include "tovra/shell/webview.h"
#include "tovra/url/url.h"

namespace tovra::navigation {

// The status number that the Windows engine reports for a network failure of
// this kind, so that the diagnostic line reads the same on every platform;
// nullopt when the failure is not one of the web app being out of reach.
std::optional<int> network_status(shell::LoadError error);

// The connection page with `volver` set to the serialized failed address.
url::Url fallback_address(const url::Url& failed);

// Decides what a failed load leads to: the fallback address when the failed
// page belongs to the web app and the cause is the network (and writes the
// diagnostic line), otherwise nullopt.
std::optional<url::Url> fallback_for(const shell::LoadFailure& failure, const url::Url& web_url);

// The watcher handed to the content view's watch_load_failures.
void on_page_load_failed(shell::WebView& view, const shell::LoadFailure& failure);

}  // namespace tovra::navigation
