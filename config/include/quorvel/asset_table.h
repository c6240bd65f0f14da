// The embedded page, generated at build time by tools/asset_packer.
#pragma once

#include "zelvo/assets.h"

namespace quorvel {

zelvo::AssetTable embedded_asset_table();
zelvo::Icon default_window_icon();

}  // namespace quorvel
