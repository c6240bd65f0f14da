// The framework's command sets that the application registers explicitly (the core groups — event,
// window, webview, path, app, menu, image, tray, resources — are always present).
#pragma once

#include "zelvo/app.h"

namespace zelvo::sets {

CommandSet shell();
CommandSet process();
CommandSet dialog();
CommandSet fs();
CommandSet http();

}  // namespace zelvo::sets
