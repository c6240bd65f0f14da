// Finds, starts and waits for the local workspace service.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace quorvel::service {

// Error text of a failed operation; empty on success.
using BackendError = std::optional<std::string>;

struct StartBackendOptions {
  // The running executable's path; empty means "ask the operating system".
  std::string executable_path;
  int attempts = 60;
  std::chrono::milliseconds pause{500};
  // Waits `pause` between two attempts, or less once `wake_fd` (-1: none) is readable, and says whether to
  // go on. Returning false ends the wait at once, with no error and the child left in the slot, for a
  // caller that is being stopped. Empty: pause_or_wake.
  std::function<bool(std::chrono::milliseconds, int wake_fd)> pause_between_attempts;
};

// Probes the port; if nothing answers, starts `node src/index.js` in the service folder and waits for the
// port.
BackendError start_backend();
BackendError start_backend(const StartBackendOptions& options);

}  // namespace quorvel::service
