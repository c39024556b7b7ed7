// How a failed top-level load that WebKit reports maps onto the program's kinds.
#pragma once

#include <glib.h>

#include "tovra/shell/webview.h"

namespace tovra::shell::gtk {

LoadError classify_load_error(const GError* error);

}  // namespace tovra::shell::gtk
