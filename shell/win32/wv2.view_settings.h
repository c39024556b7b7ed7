// A view's options as the engine's settings and controller properties.
#pragma once

#include "tovra/shell/webview.h"
#include "wv2.com.h"

namespace tovra::shell::wv2 {

// The command bridge's messages only where the program takes calls; the
// browser's keys, zoom and context menu only where asked for; never the
// engine's status bar (the address under the pointer, which a window of
// the program's own does not show).
void apply_view_settings(ICoreWebView2Controller* controller, ICoreWebView2* view, const WebViewOptions& options);

}  // namespace tovra::shell::wv2
