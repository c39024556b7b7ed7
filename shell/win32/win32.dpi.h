// The system's per-monitor DPI calls, looked up at run time: they arrived in
// later updates of Windows 10 than the program's oldest supported one, and an
// import the system lacks would keep the executable from loading at all.
#pragma once

#include <windows.h>

namespace tovra::shell::win32 {

// Per-monitor DPI awareness (v2) for the process, where the system has it
// (the manifest asks for it too).
void use_per_monitor_dpi();

// The window's DPI, or the screen's where the system cannot tell per window.
UINT window_dpi(HWND window);

// GetSystemMetrics at a DPI.
int metric_for_dpi(int index, UINT dpi);

// AdjustWindowRectEx at a DPI.
void adjust_for_dpi(RECT& rect, DWORD style, DWORD ex_style, UINT dpi);

}  // namespace tovra::shell::win32
