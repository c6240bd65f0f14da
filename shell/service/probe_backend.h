// A plain TCP connect to the service port on 127.0.0.1.
#pragma once

#include <chrono>
#include <cstdint>

namespace quorvel::service {

inline constexpr std::chrono::milliseconds PROBE_TIMEOUT{500};

// True when a connection to 127.0.0.1:<port> opens within the time-out. Nothing is sent.
bool probe_backend(std::uint16_t port, std::chrono::milliseconds timeout = PROBE_TIMEOUT);

}  // namespace quorvel::service
