// UTF-8 validity of byte strings from the operating system (environment values, paths).
#pragma once

#include <string_view>

namespace quorvel::service {

bool is_valid_utf8(std::string_view bytes);

}  // namespace quorvel::service
