// The default window icon: the product mark drawn at build time.
#pragma once

#include <cstdint>
#include <vector>

namespace quorvel_tools {

constexpr int kIconSize = 32;

// 32 x 32 RGBA, rows from the top: a cyan ring with a tail on a dark square with rounded corners.
std::vector<std::uint8_t> draw_window_icon();

}  // namespace quorvel_tools
