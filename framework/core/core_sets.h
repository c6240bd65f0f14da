// The command sets that every application has: app, event, image, menu, path, resources, tray, webview,
// window.
#pragma once

#include <vector>

#include "zelvo/app.h"

namespace zelvo::detail {

std::vector<CommandSet> core_sets();

}  // namespace zelvo::detail
