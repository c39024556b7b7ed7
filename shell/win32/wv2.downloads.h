// A view's downloads: who may start one, where it is written, and the
// notice once it is saved.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "tovra/shell/webview.h"
#include "wv2.com.h"
#include "wv2.requests.h"

namespace tovra::shell::wv2 {

// Without rules every download of the view is cancelled. `app_id` is the
// application identity the notices are shown under.
void bind_downloads(ICoreWebView2* view, const std::optional<DownloadRules>& rules, const std::string& app_id,
                    std::function<ViewNavigation()> navigation);

}  // namespace tovra::shell::wv2
