// What the user-interface thread must be before the program's first window:
// a single-threaded COM apartment (the web engine refuses any other thread,
// and the shell's calls expect one), per-monitor DPI aware, and carrying the
// program's application identity, so that every start joins the taskbar
// button of the pinned shortcut, which carries the same identity.
#pragma once

#include <string>

#include "tovra/result.h"

namespace tovra::shell::win32 {

// An error when the thread cannot be made a single-threaded apartment (it is
// a multithreaded one already): nothing of the engine would work on it.
Status prepare_ui_thread(const std::string& identifier);

}  // namespace tovra::shell::win32
