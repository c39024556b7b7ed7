// Each DPI call found in user32 once, with the older system call in its place
// where it is missing.
#include "win32.dpi.h"

#include <cmath>

namespace tovra::shell::win32 {
namespace {

template <class Function>
Function user32(const char* name) {
  static HMODULE module = GetModuleHandleW(L"user32.dll");
  return module != nullptr ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)))
                           : nullptr;
}

UINT screen_dpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : USER_DEFAULT_SCREEN_DPI;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : USER_DEFAULT_SCREEN_DPI;
}

}  // namespace

void use_per_monitor_dpi() {
  using Set = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
  static const Set set = user32<Set>("SetProcessDpiAwarenessContext");
  if (set != nullptr) set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
}

UINT window_dpi(HWND window) {
  using Get = UINT(WINAPI*)(HWND);
  static const Get get = user32<Get>("GetDpiForWindow");
  const UINT dpi = get != nullptr && window != nullptr ? get(window) : 0;
  return dpi != 0 ? dpi : screen_dpi();
}

int metric_for_dpi(int index, UINT dpi) {
  using Get = int(WINAPI*)(int, UINT);
  static const Get get = user32<Get>("GetSystemMetricsForDpi");
  if (get != nullptr) return get(index, dpi);
  // The system's metric is for the screen's DPI.
  return static_cast<int>(std::lround(GetSystemMetrics(index) * static_cast<double>(dpi) / screen_dpi()));
}

void adjust_for_dpi(RECT& rect, DWORD style, DWORD ex_style, UINT dpi) {
  using Adjust = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  static const Adjust adjust = user32<Adjust>("AdjustWindowRectExForDpi");
  if (adjust != nullptr) {
    adjust(&rect, style, FALSE, ex_style, dpi);
    return;
  }
  AdjustWindowRectEx(&rect, style, FALSE, ex_style);
}

}  // namespace tovra::shell::win32
