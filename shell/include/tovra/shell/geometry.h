// Sizes, positions and monitors as the shell reports them. "Physical" values
// are device pixels; "logical" values are physical divided by the scale factor.
#pragma once

#include <cstdint>

namespace tovra::shell {

struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PhysicalSize&, const PhysicalSize&) = default;
};

struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const PhysicalPosition&, const PhysicalPosition&) = default;
};

struct LogicalSize {
  double width = 0;
  double height = 0;
};

struct LogicalPosition {
  double x = 0;
  double y = 0;
};

struct PhysicalRect {
  PhysicalPosition position;
  PhysicalSize size;
  friend bool operator==(const PhysicalRect&, const PhysicalRect&) = default;
};

struct Monitor {
  PhysicalRect area;       // the whole monitor, in desktop coordinates
  PhysicalRect work_area;  // without panels and taskbars
  double scale_factor = 1.0;
};

}  // namespace tovra::shell
