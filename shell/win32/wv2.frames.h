// What a view's frames may do: load web pages and nothing else, start no
// program registered with the system, and open the browser only when the
// top frame or one of the program's own origins asked after a click.
#pragma once

#include <string>
#include <vector>

#include "wv2.com.h"

namespace tovra::shell::wv2 {

// Binds the frame rules on the view's events: a frame's navigation to any
// scheme but http and https is cancelled, and so is every launch of another
// program for a scheme the engine does not load (the top frame's mail and
// phone links reach the program's navigation policy before that).
void guard_frames(ICoreWebView2* view);

// Whether a request for a new window goes on to the program: made with a
// user gesture, by the top frame or a frame of the top-level document's
// origin or of one of `own_origins` ("scheme://host[:port]"). A runtime
// that does not say which frame asked leaves the gesture to decide.
bool new_window_asked_for(ICoreWebView2* view, ICoreWebView2NewWindowRequestedEventArgs* args,
                          const std::vector<std::string>& own_origins);

}  // namespace tovra::shell::wv2
