// Every script the backend puts into its views' pages runs in the top frame
// only, before the page's own scripts; this is the one place that says so.
#pragma once

#include <webkit2/webkit2.h>

namespace tovra::shell::gtk {

// Adds `source` to the top frame of every page of `manager`'s views, at
// document start, in the isolated world `world` (nullptr: the page's world).
void add_top_frame_script(WebKitUserContentManager* manager, const char* source, const char* world = nullptr);

}  // namespace tovra::shell::gtk
