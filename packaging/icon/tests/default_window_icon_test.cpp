// The embedded window icon: the sizes handed out, and that the pixels are
// the mark in red, green, blue, alpha order at every size.
#include "tovra/default_window_icon.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <ostream>
#include <string>

namespace tovra {
namespace {

struct SizeCase {
  int asked_width, asked_height;
  std::uint32_t width, height;
};

void PrintTo(const SizeCase& c, std::ostream* out) {
  *out << c.asked_width << "x" << c.asked_height;
}

class DefaultWindowIcon : public testing::TestWithParam<SizeCase> {};

using Pixel = std::array<int, 4>;

// The pixel under a point of the 256-unit drawing of the mark.
Pixel at(const shell::Icon& icon, double x_units, double y_units) {
  const auto x = static_cast<std::uint32_t>(x_units * icon.width / 256);
  const auto y = static_cast<std::uint32_t>(y_units * icon.height / 256);
  const std::uint8_t* p = icon.rgba.data() + (static_cast<std::size_t>(y) * icon.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

void expect_near(const Pixel& actual, const Pixel& expected, int tolerance) {
  for (int c = 0; c < 4; ++c) {
    EXPECT_LE(std::abs(actual[c] - expected[c]), tolerance)
        << "channel " << c << ": " << actual[c] << " against " << expected[c];
  }
}

TEST_P(DefaultWindowIcon, HasTheSizeAndTheMark) {
  const SizeCase c = GetParam();
  const shell::Icon icon = default_window_icon(c.asked_width, c.asked_height);
  ASSERT_EQ(icon.width, c.width);
  ASSERT_EQ(icon.height, c.height);
  ASSERT_EQ(icon.rgba.size(), std::size_t{c.width} * c.height * 4);

  // Outside the rounded tile: fully transparent.
  EXPECT_EQ(at(icon, 0, 0)[3], 0);
  EXPECT_EQ(at(icon, 255, 255)[3], 0);
  // The stem of the "T": the wordmark's cyan #6ee7f5, opaque. A blue-red
  // swap would give #f5e76e here.
  expect_near(at(icon, 106, 130), {0x6e, 0xe7, 0xf5, 255}, 4);
  // The night tile beside the letters: opaque and dark blue.
  const Pixel night = at(icon, 40, 200);
  EXPECT_EQ(night[3], 255);
  EXPECT_LT(night[0], 0x40);
  EXPECT_LT(night[1], 0x40);
  EXPECT_GT(night[2], night[0]);
}

INSTANTIATE_TEST_SUITE_P(Sizes, DefaultWindowIcon, testing::Values(
    SizeCase{0, 0, 32, 32},        // a system that reports no icon size
    SizeCase{-4, 48, 32, 48},
    SizeCase{16, 16, 16, 16},
    SizeCase{24, 24, 24, 24},
    SizeCase{32, 32, 32, 32},
    SizeCase{48, 48, 48, 48},
    SizeCase{64, 64, 64, 64},
    SizeCase{40, 40, 40, 40},      // shrunk from 48
    SizeCase{20, 40, 20, 40},
    SizeCase{100, 100, 100, 100},  // grown from the largest embedded image
    SizeCase{5000, 300, 256, 256}),
    [](const testing::TestParamInfo<SizeCase>& param_info) {
      const auto side = [](int n) { return n < 0 ? "minus" + std::to_string(-n) : std::to_string(n); };
      return "asked_" + side(param_info.param.asked_width) + "x" + side(param_info.param.asked_height);
    });

TEST(DefaultWindowIconEdges, HalvingAveragesInPremultipliedAlpha) {
  // 32 × 16 comes from the 32-pixel image by averaging pairs of rows. A
  // transparent pixel over an opaque one must give that colour at half
  // alpha; averaging straight RGBA would darken every edge of the mark.
  const shell::Icon full = default_window_icon(32, 32);
  const shell::Icon half = default_window_icon(32, 16);
  int mixed_edges = 0;
  for (std::uint32_t y = 0; y < 16; ++y) {
    for (std::uint32_t x = 0; x < 32; ++x) {
      const std::uint8_t* a = full.rgba.data() + (std::size_t{2 * y} * 32 + x) * 4;
      const std::uint8_t* b = a + 32 * 4;
      const std::uint8_t* got = half.rgba.data() + (std::size_t{y} * 32 + x) * 4;
      const int alpha = a[3] + b[3];
      EXPECT_NEAR(got[3], alpha / 2.0, 1.0) << x << "," << y;
      if (alpha == 0) continue;
      for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(got[c], (a[c] * a[3] + b[c] * b[3]) / static_cast<double>(alpha), 1.0)
            << "channel " << c << " at " << x << "," << y;
      }
      if ((a[3] == 0) != (b[3] == 0)) ++mixed_edges;
    }
  }
  EXPECT_GT(mixed_edges, 0) << "no transparent pixel met an opaque one";
}

}  // namespace
}  // namespace tovra
