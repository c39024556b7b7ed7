// A widget's own background colour, in place of the desktop theme's.
#pragma once

#include <gtk/gtk.h>

#include "tovra/shell/color.h"

namespace tovra::shell::gtk {

void set_background(GtkWidget* widget, Rgb colour);

}  // namespace tovra::shell::gtk
