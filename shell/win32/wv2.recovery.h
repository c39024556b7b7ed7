// When the engine's browser process ends, it closes every view of the
// environment with it, and the environment is of no more use. The program
// then gets a new environment and each view a new controller, in the order
// the views were made, showing what the program's process-gone handlers
// send them to; where that fails, the windows close, and the program ends
// as after any close (with the window state saved).
#pragma once

#include "wv2.com.h"

namespace tovra::shell::wv2 {

class Wv2WebView;

void remember_view(Wv2WebView* view);
void forget_view(Wv2WebView* view);

// Watches the view for the end of the browser process.
void watch_browser_process(ICoreWebView2* view);

}  // namespace tovra::shell::wv2
