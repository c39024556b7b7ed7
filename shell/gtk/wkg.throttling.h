// What WebKit holds back in a view that nobody can see.
#pragma once

#include <webkit2/webkit2.h>

namespace tovra::shell::gtk {

// WebKit runs the timers of a hidden page (a minimized window's) at most
// once a second; a view that asks not to be throttled keeps them on time.
// The engine still draws nothing and holds CSS motions while hidden.
void keep_hidden_timers_on_time(WebKitSettings* settings);

}  // namespace tovra::shell::gtk
