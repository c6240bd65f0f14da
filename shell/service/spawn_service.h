// Starts the service child: `<program> src/index.js` in the service folder, standard streams inherited.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <variant>

#include "service/ready_notice.h"

namespace quorvel::service {

struct SpawnedService {
  pid_t pid = -1;
  ReadyNotice ready;
};

// Forks and runs the program (looked up on PATH when it holds no "/"). The child is tied to the thread
// that starts it: it receives SIGKILL when that thread ends (with the shell, however the shell ends), and
// ends itself at once when the shell is already gone before it runs. Returns the child's pid, or the
// system's description of why it could not be started.
// The child inherits the write end of its ready notice; QUORVEL_READY_FD names its number.
std::variant<SpawnedService, std::string> spawn_service(const std::string& program, const std::string& dir,
                                                        std::uint16_t port);

}  // namespace quorvel::service
