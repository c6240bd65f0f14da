// The workspace service's TCP port, taken from the environment at every use.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvel::service {

inline constexpr std::uint16_t DEFAULT_BACKEND_PORT = 4446;

// Parses an unsigned decimal 16-bit number: one optional leading "+", digits only, at most 65535.
std::optional<std::uint16_t> parse_port(std::string_view text);

// `PORT` when it holds a valid port, else DEFAULT_BACKEND_PORT.
std::uint16_t read_backend_port();

}  // namespace quorvel::service
