// The start-up marks of the GTK backend (see tovra/timeline.h), taken from the
// toolkit's and the engine's own signals and from the pages' timing; nothing
// is connected unless the timeline is on.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace tovra::shell::gtk {

// The window's first map and first drawing.
void watch_window_timeline(GtkWidget* window);

// "web context created" now, and "web process launching" each time the
// engine is about to start one.
void watch_context_timeline(WebKitWebContext* context);

// "view created <label>", then "<label> <event> <address>" for the main
// frame's loads and navigation decisions; with `content`, also the timing of
// each page the view leaves, as the page measured it (its response, its
// DOMContentLoaded and load events, the start and answer of its fetches).
// Before the view's own decide-policy handlers, which may stop the signal.
void watch_view_timeline(WebKitWebView* view, WebKitUserContentManager* content, const std::string& label);

}  // namespace tovra::shell::gtk
