// Downloads on WebKitGTK. Left alone, WebKit writes every download of every
// frame into the download folder itself (and removes an existing file of the
// same name when it cannot create its own). Here each download is cancelled
// unless the rules of the view that started it accept it (and the rules'
// bounds on size and number); an accepted one is written into a staging
// folder and moved into the download folder under a free name once complete.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <optional>

#include "tovra/shell/webview.h"

namespace tovra::shell::gtk {

// Judges every download of `context`; `application` gives the application
// that tells the user of a saved file. Once the program has started, the
// staging folders that earlier runs left in the download folder go.
void watch_downloads(WebKitWebContext* context, std::function<GApplication*()> application);

// The rules for the downloads `view` starts; without any, all are cancelled.
void set_download_rules(WebKitWebView* view, std::optional<DownloadRules> rules);

// The main frame's document is following a download link to `uri` that
// was clicked there: a download of it that starts next is that document's.
void expect_link_download(WebKitWebView* view, const char* uri);

// For a main-frame response that is an attachment: turns it into a
// download known to come from the main frame, and returns true. Returns
// false, deciding nothing, for any other response.
bool download_top_level_attachment(WebKitWebView* view, WebKitResponsePolicyDecision* decision);

}  // namespace tovra::shell::gtk
