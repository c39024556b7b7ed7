// The program's GApplication: uniqueness on the session bus and the command
// lines of later launches, without GtkApplication's session-manager and
// portal connections, which cost every start tens of milliseconds (and the
// first start of a session the portal's activation) before the window can
// be made. It keeps the one thing of GtkApplication the program needs: a
// later launch's startup-notification id reaches the running instance, so
// that the window it raises may take the focus; and the windows carry the
// application's identifier.
#pragma once

#include <gtk/gtk.h>

namespace tovra::shell::gtk {

// A new application keyed by `identifier`. GTK is initialised in the
// primary instance only, when the application starts up.
GApplication* new_shell_application(const char* identifier, GApplicationFlags flags);

// Makes `window` one of the application's, as a GtkApplication's window
// would be: it keeps the application running until it is destroyed, and
// once realized it carries the application's identifier, so that the
// desktop groups it with the desktop entry of that identifier.
void add_application_window(GApplication* application, GtkWindow* window);

}  // namespace tovra::shell::gtk
