// Small encoding helpers shared by the bridge and its users.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelvo {

// Standard base64 with padding.
std::string base64_encode(std::string_view bytes);
// Standard base64; padding optional, whitespace and other characters refused. Nothing on bad input.
std::optional<std::string> base64_decode(std::string_view text);

// Compares in time that depends only on the lengths, not on where the texts differ.
bool constant_time_equal(std::string_view a, std::string_view b);

// Lower-case hexadecimal of the bytes.
std::string hex_encode(std::string_view bytes);

}  // namespace zelvo
