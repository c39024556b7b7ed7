// The guard registers the application on the session bus before any other
// service starts. A later launch finds the name taken, sends its command line
// and working directory to the running instance and ends; the running
// instance hears it through GApplication's command-line signal, on its event
// loop, in the order the launches arrived.
//
// The session bus is private to its user: dbus-daemon authenticates every
// connection (EXTERNAL, by the peer's uid) and admits only the uid that
// started it, so only the same user's launches can reach the instance.
#include "gtk.single_instance.h"

#include <cstdio>
#include <cstdlib>

#include "gtk.app.h"
#include "gtk.launch_arguments.h"

namespace tovra::shell::gtk {

Status GtkSingleInstanceGuard::initialize(App& app, const LaunchContext& launch) {
  auto* shell = dynamic_cast<GtkShellApp*>(&app);
  if (!shell) return fail("the single-instance guard runs with the GTK backend only");

  GErrorPtr error;
  if (!g_application_register(shell->application(), nullptr, out(error))) {
    std::fprintf(stderr, "[desktop] single instance check failed, running on its own: %s\n", error ? error->message : "");
    shell->become_ordinary_instance();
    return {};
  }
  // Without a session bus GApplication registers as the only instance.
  if (g_application_get_is_remote(shell->application())) {
    // Sends the arguments and the working directory and waits for the
    // running instance to take them.
    int status = run_with_arguments(shell->application(), launch.arguments);
    if (status == 0) {
      std::fflush(stderr);
      std::exit(0);
    }
    // The name is taken but nobody answers on it: carry on alone.
    shell->become_ordinary_instance();
    return {};
  }

  shell->on_later_launch([shell, handoff = on_handoff_](const LaunchContext& later) {
    if (auto* intake = shell->service<DeepLinkIntake>()) intake->accept_arguments(later.arguments);
    if (handoff) handoff(*shell, later);
  });
  return {};
}

}  // namespace tovra::shell::gtk

namespace tovra::shell {
std::unique_ptr<Service> make_single_instance_guard(HandoffCallback on_handoff) {
  return std::make_unique<gtk::GtkSingleInstanceGuard>(std::move(on_handoff));
}
}  // namespace tovra::shell
