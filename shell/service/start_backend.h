// Finds, starts and waits for the local workspace service.
#pragma once

#include <chrono>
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
};

// Probes the port; if nothing answers, starts `node src/index.js` in the service folder and waits for the
// port.
BackendError start_backend();
BackendError start_backend(const StartBackendOptions& options);

}  // namespace quorvel::service
