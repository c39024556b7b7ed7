// The scripts the backend puts into its views' pages, each before the page's
// own scripts: in the top frame only, unless they merely watch.
#pragma once

#include <webkit2/webkit2.h>

namespace tovra::shell::gtk {

// Adds `source` to the top frame of every page of `manager`'s views, at
// document start, in the isolated world `world` (nullptr: the page's world).
void add_top_frame_script(WebKitUserContentManager* manager, const char* source, const char* world = nullptr);

// The same in every frame, in the isolated world `world`.
void add_every_frame_script(WebKitUserContentManager* manager, const char* source, const char* world);

}  // namespace tovra::shell::gtk
