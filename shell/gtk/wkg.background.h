// The colour a view shows before its first page paints.
#pragma once

#include <webkit2/webkit2.h>

#include "tovra/shell/color.h"

namespace tovra::shell::gtk {

// From now on, and behind the shell's own pages; a page of any other origin
// is drawn on the engine's default white, as a browser draws it.
void paint_background(WebKitWebView* view, Rgb colour);

}  // namespace tovra::shell::gtk
