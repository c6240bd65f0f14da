#pragma once

#include <optional>
#include <string>

namespace zelvo::detail {

// 16 bytes from the kernel's entropy source, as 32 hex digits; nothing when it cannot be read.
std::optional<std::string> draw_invoke_key();

}  // namespace zelvo::detail
