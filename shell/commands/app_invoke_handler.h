// The shell's native commands, answered for the application's own pages.
#pragma once

#include <string_view>

#include "zelvo/invoke.h"

namespace quorvel::shell {

// True when the name is one of the shell's commands, compared byte for byte.
bool is_native_command(std::string_view name);

// The command dispatcher registered with the framework. Returns false for names that are not the shell's.
bool app_invoke_handler(zelvo::Invoke& invoke);

}  // namespace quorvel::shell
