/*
 * Computes the icon from geometry, testing each pixel's centre against the rounded square, the
 * ring and the tail. Edges are hard: a pixel is cyan, dark or left fully transparent.
 */
#include "window_icon.h"

#include <cmath>

namespace quorvel_tools {

std::vector<std::uint8_t> draw_window_icon() {
  constexpr std::uint8_t kDark[4] = {26, 26, 46, 255};
  constexpr std::uint8_t kCyan[4] = {0, 217, 255, 255};
  constexpr double kCorner = 6.0;  // radius of the rounded corners
  std::vector<std::uint8_t> rgba(kIconSize * kIconSize * 4, 0);
  for (int y = 0; y < kIconSize; ++y) {
    for (int x = 0; x < kIconSize; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      // Distance outside the rounded square: transparent there.
      const double cx = std::fmax(std::fmax(kCorner - px, px - (kIconSize - kCorner)), 0.0);
      const double cy = std::fmax(std::fmax(kCorner - py, py - (kIconSize - kCorner)), 0.0);
      // Pixel (0, 0) has cx = cy = 5.5, a distance of 7.8, and stays transparent; pixel (2, 1) has
      // 3.5 and 4.5, a distance of 5.7, and is painted.
      if (std::hypot(cx, cy) > kCorner) continue;
      const double r = std::hypot(px - 15.0, py - 15.0);
      const bool ring = r >= 5.5 && r <= 9.0;
      // The tail runs from the ring towards the lower right corner.
      const double along = ((px - 15.0) + (py - 15.0)) / std::sqrt(2.0);
      const double across = std::fabs((px - 15.0) - (py - 15.0)) / std::sqrt(2.0);
      // Starting at 6.0, inside the ring's band of 5.5 to 9.0, joins the tail to the ring without
      // a gap.
      const bool tail = along >= 6.0 && along <= 13.0 && across <= 1.6;
      const std::uint8_t* colour = (ring || tail) ? kCyan : kDark;
      std::uint8_t* pixel = &rgba[(y * kIconSize + x) * 4];
      for (int c = 0; c < 4; ++c) pixel[c] = colour[c];
    }
  }
  return rgba;
}

}  // namespace quorvel_tools
