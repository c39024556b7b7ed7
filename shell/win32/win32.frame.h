// The frameless window's frame: its client area takes the whole window, a
// maximized one the work area of the monitor it is maximized on (less a pixel
// on each edge where an auto-hide taskbar waits, or the taskbar could not be
// brought up), and its edges answer as resize borders.
#pragma once

#include <windows.h>

namespace tovra::shell::win32 {

// The edges of a monitor where an auto-hide taskbar waits.
struct AutoHideEdges {
  bool left = false, top = false, right = false, bottom = false;
};

// The client area of a maximized frameless window on a monitor whose work
// area is `work_area`.
RECT maximized_client_area(const RECT& work_area, AutoHideEdges auto_hide);

// WM_NCCALCSIZE (with its rectangles) for a frameless window: the client
// area is the proposed window rectangle, or for a maximized window the work
// area of the monitor that rectangle is on.
void frameless_client_area(HWND window, NCCALCSIZE_PARAMS& params);

// The resize border under `screen` of a window at `window` whose borders
// are `border` pixels wide (corners `corner` pixels along each edge), as
// WM_NCHITTEST answers it; HTCLIENT inside.
LRESULT edge_at(const RECT& window, POINT screen, int border, int corner);

// The system's resize border width for the window, in its pixels.
int resize_border(HWND window);

}  // namespace tovra::shell::win32
