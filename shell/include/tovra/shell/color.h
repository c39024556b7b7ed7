// An opaque colour, as windows and views take it for their background.
#pragma once

#include <cstdint>

namespace tovra::shell {

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

}  // namespace tovra::shell
