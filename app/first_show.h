// Fits the main window to its monitor's work area when it is first shown.
#pragma once

#include "tovra/shell/window.h"

namespace tovra {

// A window that fits its monitor's work area keeps its size (and is maximized
// again if it was); one that does not gets 9/10 of the work area, centred, and
// ends maximized. Every failure only skips the step that failed.
void fit_to_monitor(shell::Window& window);

}  // namespace tovra
