// The icon images compiled into the executable, generated at build time from
// the committed PNGs.
#pragma once

#include <cstdint>
#include <span>

namespace tovra::embedded_icons {

struct Image {
  int size;                   // width and height in pixels
  const std::uint8_t* rgba;   // size * size pixels, red, green, blue, alpha
};

// Ordered by size, smallest first.
std::span<const Image> images();

}  // namespace tovra::embedded_icons
