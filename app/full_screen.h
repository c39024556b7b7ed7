// A page element in full screen (a video, a presentation): the window covers
// the screen with the content view alone, and comes back exactly as it was.
#pragma once

#include <optional>

#include "tovra/shell/geometry.h"
#include "tovra/shell/webview.h"
#include "tovra/shell/window.h"

namespace tovra {

// The window as it was before full screen: maximized or not, and its size
// and place when not (the place stays unknown where the desktop keeps it).
struct WindowPlacement {
  bool maximized = false;
  shell::PhysicalSize size;
  std::optional<shell::PhysicalPosition> position;
};

// Remembers the placement (unless full screen is already on, when the first
// one stays), makes the window full screen and lays the views out.
void enter_full_screen(shell::Window& window, shell::WebView& title_bar, shell::WebView& content,
                       std::optional<WindowPlacement>& earlier);

// Leaves full screen, puts the window back as `earlier` says and forgets it,
// and lays the views out. Failures are ignored, as for every window command
// after startup.
void leave_full_screen(shell::Window& window, shell::WebView& title_bar, shell::WebView& content,
                       std::optional<WindowPlacement>& earlier);

}  // namespace tovra
