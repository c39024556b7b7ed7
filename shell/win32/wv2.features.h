// What a view's pages may use beyond what every page has, on WebView2:
// permission requests put to the program's rules, the user's answer through
// a native dialog, and full screen handed to the program.
#pragma once

#include <optional>

#include "tovra/shell/features.h"
#include "tovra/shell/webview.h"
#include "wv2.com.h"

namespace tovra::shell::wv2 {

// Binds the engine's events of `view`. `rules` absent: every request is
// denied and full screen stays the engine's (within the view's own area).
// `self` is the view as the program knows it; dialogs open over `owner`.
void bind_features(ICoreWebView2* view, WebView& self, HWND owner, const std::optional<FeatureRules>& rules);

}  // namespace tovra::shell::wv2
