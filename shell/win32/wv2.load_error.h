// The engine's web error status of a failed navigation, as the shell's kinds.
#pragma once

#include <WebView2.h>

#include "tovra/shell/webview.h"

namespace tovra::shell::wv2 {

// One kind per network status (6, 7, 9 to 13), each the kind whose Windows
// status number is that same status: the program's diagnostic line shows the
// engine's own number.
LoadError load_error(COREWEBVIEW2_WEB_ERROR_STATUS status);

}  // namespace tovra::shell::wv2
