// The frameless window's client area and resize borders, as arithmetic on
// rectangles and the system's auto-hide taskbars.
#include "win32.frame.h"

#include <shellapi.h>

#include "win32.dpi.h"

namespace tovra::shell::win32 {
namespace {

bool auto_hide_bar_on(UINT edge, const RECT& monitor) {
  APPBARDATA bar{};
  bar.cbSize = sizeof bar;
  bar.uEdge = edge;
  bar.rc = monitor;
  return SHAppBarMessage(ABM_GETAUTOHIDEBAREX, &bar) != 0;
}

}  // namespace

RECT maximized_client_area(const RECT& work_area, AutoHideEdges auto_hide) {
  RECT area = work_area;
  if (auto_hide.left) ++area.left;
  if (auto_hide.top) ++area.top;
  if (auto_hide.right) --area.right;
  if (auto_hide.bottom) --area.bottom;
  return area;
}

void frameless_client_area(HWND window, NCCALCSIZE_PARAMS& params) {
  // rgrc[0] is the proposed window rectangle, which becomes the client area.
  if (!IsZoomed(window)) return;
  // A maximized window reaches past the monitor by its frame's width; the
  // monitor is the one the proposed rectangle is on, which need not be where
  // the window was before.
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(MonitorFromRect(&params.rgrc[0], MONITOR_DEFAULTTONEAREST), &info)) return;
  AutoHideEdges auto_hide;
  auto_hide.left = auto_hide_bar_on(ABE_LEFT, info.rcMonitor);
  auto_hide.top = auto_hide_bar_on(ABE_TOP, info.rcMonitor);
  auto_hide.right = auto_hide_bar_on(ABE_RIGHT, info.rcMonitor);
  auto_hide.bottom = auto_hide_bar_on(ABE_BOTTOM, info.rcMonitor);
  params.rgrc[0] = maximized_client_area(info.rcWork, auto_hide);
}

LRESULT edge_at(const RECT& window, POINT screen, int border, int corner) {
  if (screen.x < window.left || screen.x >= window.right || screen.y < window.top || screen.y >= window.bottom)
    return HTNOWHERE;
  const bool left = screen.x < window.left + border, right = screen.x >= window.right - border;
  const bool top = screen.y < window.top + border, bottom = screen.y >= window.bottom - border;
  // Near a corner, along either edge, the corner answers.
  const bool near_left = screen.x < window.left + corner, near_right = screen.x >= window.right - corner;
  const bool near_top = screen.y < window.top + corner, near_bottom = screen.y >= window.bottom - corner;
  if ((top && near_left) || (left && near_top)) return HTTOPLEFT;
  if ((top && near_right) || (right && near_top)) return HTTOPRIGHT;
  if ((bottom && near_left) || (left && near_bottom)) return HTBOTTOMLEFT;
  if ((bottom && near_right) || (right && near_bottom)) return HTBOTTOMRIGHT;
  if (left) return HTLEFT;
  if (right) return HTRIGHT;
  if (top) return HTTOP;
  if (bottom) return HTBOTTOM;
  return HTCLIENT;
}

int resize_border(HWND window) {
  const UINT dpi = window_dpi(window);
  return metric_for_dpi(SM_CXSIZEFRAME, dpi) + metric_for_dpi(SM_CXPADDEDBORDER, dpi);
}

}  // namespace tovra::shell::win32
