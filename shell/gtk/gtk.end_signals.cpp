// GLib turns the signal into an event of the loop: the handler runs between
// two events, never inside one, so it may do what any handler may.
#include "gtk.end_signals.h"

#include <glib-unix.h>

#include <csignal>
#include <utility>

namespace tovra::shell::gtk {

void take_end_signals(std::function<void()> end) {
  // Shared by the three sources, which live as long as the process.
  auto* handler = new std::function<void()>(std::move(end));
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    g_unix_signal_add(
        signal,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_CONTINUE;
        },
        handler);
  }
}

}  // namespace tovra::shell::gtk
