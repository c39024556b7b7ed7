// Picks or resamples one of the embedded icon images for the size the
// desktop asks for.
#include "tovra/default_window_icon.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "embedded_icons.h"

namespace tovra {
namespace {

constexpr int fallback_size = 32;
constexpr int largest_size = 256;

int usable(int size) {
  if (size < 1) return fallback_size;
  return std::min(size, largest_size);
}

// The smallest image at least as large as asked for, so that resampling
// only ever shrinks; the largest one when nothing is large enough.
const embedded_icons::Image& source_for(int width, int height) {
  const auto all = embedded_icons::images();
  const int wanted = std::max(width, height);
  for (const auto& image : all) {
    if (image.size >= wanted) return image;
  }
  return all.back();
}

struct Tap {
  int index;
  double weight;
};

// The source pixels a target pixel covers along one axis, each with the
// length of its overlap.
std::vector<std::vector<Tap>> taps(int source, int target) {
  std::vector<std::vector<Tap>> all(target);
  const double scale = static_cast<double>(source) / target;
  for (int t = 0; t < target; ++t) {
    const double from = t * scale;
    const double to = (t + 1) * scale;
    for (int s = static_cast<int>(from); s < source && s < to; ++s) {
      const double overlap = std::min<double>(s + 1, to) - std::max<double>(s, from);
      if (overlap > 1e-9) all[t].push_back({s, overlap});
    }
  }
  return all;
}

std::uint8_t to_byte(double value) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

// Area averaging in premultiplied alpha, so transparent pixels lend no
// colour to the edges of the mark.
std::vector<std::uint8_t> resample(const embedded_icons::Image& image, int width, int height) {
  const auto columns = taps(image.size, width);
  const auto rows = taps(image.size, height);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      double area = 0, alpha = 0, colour[3] = {0, 0, 0};
      for (const Tap& row : rows[y]) {
        for (const Tap& column : columns[x]) {
          const double weight = row.weight * column.weight;
          const std::uint8_t* pixel = image.rgba + (static_cast<std::size_t>(row.index) * image.size + column.index) * 4;
          const double a = pixel[3] * weight;
          for (int c = 0; c < 3; ++c) colour[c] += pixel[c] * a;
          alpha += a;
          area += weight;
        }
      }
      std::uint8_t* target = out.data() + (static_cast<std::size_t>(y) * width + x) * 4;
      for (int c = 0; c < 3; ++c) target[c] = alpha > 0 ? to_byte(colour[c] / alpha) : 0;
      target[3] = to_byte(alpha / area);
    }
  }
  return out;
}

}  // namespace

shell::Icon default_window_icon(int width, int height) {
  width = usable(width);
  height = usable(height);
  const auto& image = source_for(width, height);
  shell::Icon icon;
  icon.width = static_cast<std::uint32_t>(width);
  icon.height = static_cast<std::uint32_t>(height);
  if (image.size == width && image.size == height) {
    icon.rgba.assign(image.rgba, image.rgba + static_cast<std::size_t>(width) * height * 4);
  } else {
    icon.rgba = resample(image, width, height);
  }
  return icon;
}

}  // namespace tovra
