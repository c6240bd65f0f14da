// The window, webview and menu sets as pages see them: read the state of windows, create and close them.
#pragma once

#include "zelvo/app.h"

namespace zelvo::detail {

CommandSet window_set();
CommandSet webview_set();
CommandSet menu_set();

// Window settings from a page's options object; fails on a missing label or a bad address.
Result<WindowConfig> window_config_from(const Json& options);

}  // namespace zelvo::detail
