// The page scripts of the framework, embedded at build time from framework/js.
#pragma once

#include <string_view>

namespace zelvo::scripts {

extern const std::string_view kCore;
extern const std::string_view kDialog;
extern const std::string_view kFs;
extern const std::string_view kHttp;
extern const std::string_view kProcess;
extern const std::string_view kShell;
extern const std::string_view kShellLinks;
extern const std::string_view kDialogOverrides;
extern const std::string_view kBridgeWorld;  // runs in the bridge's own script world

}  // namespace zelvo::scripts
