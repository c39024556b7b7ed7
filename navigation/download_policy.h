// Which downloads the content view saves: only those the web app's own
// top-level page starts, of the web app's own files. A frame inside the page
// (an embedded widget, an advertisement) saves nothing.
#pragma once

#include <cstdint>
#include <string_view>

#include "tovra/shell/webview.h"
#include "tovra/url/url.h"

namespace tovra::navigation {

enum class DownloadDecision { save, not_the_top_frame, not_the_web_app };

// Saved are only the top-level navigation's own response turned into a
// download, asked for by a page of the web app (its Referer), and a download
// link of the top document, a page of the web app, that was seen clicked;
// each of the web app's own files. A Referer alone tells nothing of the frame
// that asked: a frame's request redirected to the web app carries the top
// page's. Everything else is refused.
DownloadDecision decide_download(const shell::DownloadRequest& request, const url::Url& web_url);

// What one download may write, and how many may be under way at once.
inline constexpr std::uint64_t kMaxDownloadBytes = std::uint64_t{4} << 30;
inline constexpr unsigned kMaxDownloadsAtOnce = 4;

// The content view's download rules: decide_download against the web URL,
// a diagnostic line for each refusal, download_file_name for the names, a
// notice in Spanish for a saved file, and the bounds above.
shell::DownloadRules content_download_rules();

// "Descarga completada", naming the file and its folder.
shell::Notice saved_download_notice(std::string_view folder, std::string_view file_name);

}  // namespace tovra::navigation
