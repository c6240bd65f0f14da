// The framework's global API scripts, in injection order: core, dialog, fs, http, process, shell.
#pragma once

#include <string>
#include <vector>

namespace zelvo {

std::vector<std::string> global_api_scripts();

}  // namespace zelvo
