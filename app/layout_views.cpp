// The bar's height comes from the scale factor, not from the event that asked
// for a new layout, so a late or merged event still gives the right result.
#include "app/layout_views.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tovra {

std::uint32_t title_bar_height(double scale_factor, std::uint32_t inner_height) {
  const double bar = std::round(scale_factor * kTitleBarLogicalHeight);  // halves away from zero
  std::uint32_t pixels = 0;
  if (bar >= static_cast<double>(std::numeric_limits<std::uint32_t>::max()))
    pixels = std::numeric_limits<std::uint32_t>::max();
  else if (bar > 0)  // also false for NaN
    pixels = static_cast<std::uint32_t>(bar);
  return std::min(pixels, inner_height);
}

void layout_views(shell::Window& window, shell::WebView& title_bar, shell::WebView& content) {
  auto size = window.inner_size();
  auto scale = window.scale_factor();
  if (!size || !scale) return;
  const auto [w, h] = *size;
  if (w == 0 || h == 0) return;
  // A page element in full screen has the whole window: no title bar.
  auto full_screen = window.is_fullscreen();
  const std::uint32_t bar = full_screen && *full_screen ? 0 : title_bar_height(*scale, h);
  (void)title_bar.set_position({0, 0});
  (void)title_bar.set_size({w, bar});
  (void)content.set_position({0, static_cast<std::int32_t>(bar)});
  (void)content.set_size({w, h - bar});
}

}  // namespace tovra
