// BACKEND_PROCESS: the process-wide, lock-guarded slot holding the service child, if any.
#pragma once

#include <sys/types.h>

#include <optional>

namespace quorvel::service {

// A started service child. Its standard streams are inherited, so it holds no pipes.
struct BackendChild {
  pid_t pid = -1;
  bool exit_status_known = false;
};

// Puts a newly started child into the slot. A child already there is released: not signalled, not waited for.
void store_backend_child(BackendChild child);

// Empties the slot; when it held a child, prints "Stopping backend...", kills it and reaps it.
void stop_backend_child();

// The child now in the slot (for inspection).
std::optional<BackendChild> current_backend_child();

}  // namespace quorvel::service
