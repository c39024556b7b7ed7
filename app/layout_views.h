// Splits the main window between the title-bar view on top and the content
// view below it.
#pragma once

#include <cstdint>

#include "tovra/shell/webview.h"
#include "tovra/shell/window.h"

namespace tovra {

inline constexpr double kTitleBarLogicalHeight = 32.0;

// The title bar's height in physical pixels: 32 x `scale_factor`, rounded
// half away from zero, kept within 32-bit unsigned range and within `inner_height`.
std::uint32_t title_bar_height(double scale_factor, std::uint32_t inner_height);

// Lays both views out from the window's current inner size and scale factor;
// a full-screen window gives the content view all of it and the title bar none.
// Does nothing when either query fails or the window has no area (minimized);
// the four view calls are all made, and their failures ignored.
void layout_views(shell::Window& window, shell::WebView& title_bar, shell::WebView& content);

}  // namespace tovra
