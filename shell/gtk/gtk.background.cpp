// Through a style provider of the widget's own, so that the theme's other
// rules for the widget and the rest of the program stay as they are.
#include "gtk.background.h"

#include <cstdio>

#include "gtk.ptr.h"

namespace tovra::shell::gtk {

void set_background(GtkWidget* widget, Rgb colour) {
  char css[80];
  std::snprintf(css, sizeof css, "* { background-color: #%02x%02x%02x; background-image: none; }", colour.red,
                colour.green, colour.blue);
  auto provider = adopt(gtk_css_provider_new());
  gtk_css_provider_load_from_data(provider.get(), css, -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(provider.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace tovra::shell::gtk
