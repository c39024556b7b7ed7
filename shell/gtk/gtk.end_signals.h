// The signals by which a desktop session (SIGTERM) or a terminal (SIGINT,
// SIGHUP) asks a program to end, taken on the event loop instead of ending
// the process where it stands.
#pragma once

#include <functional>

namespace tovra::shell::gtk {

// From now on each of these signals calls `end` on the default main
// context's loop, once per signal received, for the life of the process.
void take_end_signals(std::function<void()> end);

}  // namespace tovra::shell::gtk
