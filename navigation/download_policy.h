// Which downloads the content view saves: only those the web app's own
// top-level page starts, of the web app's own files. A frame inside the page
// (an embedded widget, an advertisement) saves nothing.
#pragma once

#include <string_view>

#include "tovra/shell/webview.h"
#include "tovra/url/url.h"

namespace tovra::navigation {

enum class DownloadDecision { save, not_the_top_frame, not_the_web_app };

// The engine tells which frame started a download only when the top-level
// navigation itself was answered with a file; otherwise the asking document
// must be the one the top frame shows, as its Referer names it. A download
// whose starter cannot be established this way (blob: and data: addresses
// carry no Referer) is refused.
DownloadDecision decide_download(const shell::DownloadRequest& request, const url::Url& web_url);

// The content view's download rules: decide_download against the web URL,
// a diagnostic line for each refusal, download_file_name for the names, and
// a notice in Spanish for a saved file.
shell::DownloadRules content_download_rules();

// "Descarga completada", naming the file and its folder.
shell::Notice saved_download_notice(std::string_view folder, std::string_view file_name);

}  // namespace tovra::navigation
