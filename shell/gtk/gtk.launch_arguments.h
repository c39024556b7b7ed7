// A launch's arguments are the program's data, not options: GApplication's
// option parsing never sees them (it would act on --gapplication-service and
// drop a leading "--"), and a later launch carries them, byte for byte, to the
// running instance in its command line's platform data.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace tovra::shell::gtk {

// Runs `application` with the program's name as its only argument, after
// keeping `arguments` (the program's name first) for the command line that
// it sends or handles.
int run_with_arguments(GApplication* application, const std::vector<std::string>& arguments);

// Adds the kept arguments to a command line's platform data.
void add_launch_arguments(GApplication* application, GVariantBuilder* platform_data);

// The arguments of a command line: those its launch kept, or, from a sender
// that kept none, GApplication's own.
std::vector<std::string> launch_arguments(GApplicationCommandLine* command_line);

}  // namespace tovra::shell::gtk
