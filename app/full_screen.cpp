// The placement is read before the window changes, from the same queries the
// window-state service uses, so that the window returns to what the user saw.
#include "app/full_screen.h"

#include "app/layout_views.h"

namespace tovra {

void enter_full_screen(shell::Window& window, shell::WebView& title_bar, shell::WebView& content,
                       std::optional<WindowPlacement>& earlier) {
  auto already = window.is_fullscreen();
  if (!earlier && !(already && *already)) {
    WindowPlacement placement;
    auto maximized = window.is_maximized();
    placement.maximized = maximized && *maximized;
    if (auto size = window.inner_size()) placement.size = *size;
    if (auto position = window.outer_position()) placement.position = *position;
    earlier = placement;
  }
  (void)window.set_fullscreen(true);
  layout_views(window, title_bar, content);
}

void leave_full_screen(shell::Window& window, shell::WebView& title_bar, shell::WebView& content,
                       std::optional<WindowPlacement>& earlier) {
  (void)window.set_fullscreen(false);
  if (earlier) {
    auto maximized = window.is_maximized();
    bool is_maximized = maximized && *maximized;
    if (earlier->maximized) {
      if (!is_maximized) (void)window.maximize();
    } else {
      if (is_maximized) (void)window.unmaximize();
      if (earlier->size.width > 0 && earlier->size.height > 0) (void)window.set_size(earlier->size);
      if (earlier->position) (void)window.set_position(*earlier->position);
    }
    earlier.reset();
  }
  layout_views(window, title_bar, content);
}

}  // namespace tovra
