/*
 * Reads the port strictly: a missing, malformed or too large PORT falls back to the default
 * instead of failing.
 */
#include "service/backend_port.h"

#include <cstdlib>

#include "service/utf8.h"

namespace quorvel::service {

std::optional<std::uint16_t> parse_port(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    // Checked after each digit, so value never passes 655359 and cannot wrap: "65536" is refused
    // at its last digit.
    if (value > 65535) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

std::uint16_t read_backend_port() {
  const char* raw = std::getenv("PORT");
  if (raw == nullptr || !is_valid_utf8(raw)) return DEFAULT_BACKEND_PORT;
  return parse_port(raw).value_or(DEFAULT_BACKEND_PORT);
}

}  // namespace quorvel::service
