/*
 * Brings the service up on its port, or finds it already there. It probes first, then derives the
 * executable's directory, searches from it for the service folder and a bundled runtime, spawns
 * the child, stores it for a later stop, and probes again between pauses until the port answers or
 * the attempts run out. A returned string is the error; nullopt covers success and also a wait
 * that the caller's pause function broke off.
 */
#include "service/start_backend.h"

#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <variant>
#include <vector>

#include "service/backend_port.h"
#include "service/backend_process.h"
#include "service/probe_backend.h"
#include "service/spawn_service.h"
#include "service/utf8.h"

namespace quorvel::service {
namespace {

constexpr const char* kNotFound = "Backend not found. Please ensure native-backend is installed.";

struct Candidate {
  const char* path;
  bool relative_to_executable;
};

// Tried in order, and the first match wins. The entry marked false is used as it stands, so it
// resolves against the current working directory.
constexpr Candidate kServiceCandidates[] = {
    {"../Resources/native-backend", true},
    {"../../Resources/native-backend", true},
    {"backend/services/native-backend", false},
    {"../../../../../backend/services/native-backend", true},
};

constexpr const char* kRuntimeCandidates[] = {
    "../Resources/node/bin/node",
    "../../Resources/node/bin/node",
};

std::string executable_path_of(const StartBackendOptions& options) {
  if (!options.executable_path.empty()) return options.executable_path;
  std::vector<char> buffer(4096);
  ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  // readlink cuts a long path silently and adds no terminator, so a result that fills all 4096
  // bytes may be truncated and gives an empty path instead.
  if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) return {};
  return std::string(buffer.data(), static_cast<size_t>(n));
}

// The parent directory, or nothing when the path has none.
std::optional<std::string> parent_of(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return std::nullopt;
  // "/opt/app/shell" gives "/opt/app", while "/shell" gives "/" rather than an empty string, which
  // join would turn into a relative path.
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string join(const std::string& base, const std::string& tail) {
  if (base.empty()) return tail;
  return base.back() == '/' ? base + tail : base + "/" + tail;
}

bool exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

std::optional<std::string> find_service_dir(const std::optional<std::string>& exe_dir) {
  if (!exe_dir) return std::nullopt;
  for (const auto& candidate : kServiceCandidates) {
    std::string dir = candidate.relative_to_executable ? join(*exe_dir, candidate.path) : candidate.path;
    // A folder counts only when it holds the script that the child is going to run.
    if (exists(join(dir, "src/index.js"))) return dir;
  }
  return std::nullopt;
}

std::optional<std::string> find_bundled_runtime(const std::optional<std::string>& exe_dir) {
  if (!exe_dir) return std::nullopt;
  for (const char* candidate : kRuntimeCandidates) {
    std::string path = join(*exe_dir, candidate);
    // A path that is not valid UTF-8 is passed over; when no candidate is left, the caller falls
    // back to "node".
    if (exists(path) && is_valid_utf8(path)) return path;
  }
  return std::nullopt;
}

}  // namespace

BackendError start_backend() { return start_backend(StartBackendOptions{}); }

BackendError start_backend(const StartBackendOptions& options) {
  const std::uint16_t port = read_backend_port();
  // When something answers already, no child is spawned and the slot stays as it was, so a later
  // stop does not touch that service.
  if (probe_backend(port)) {
    std::cout << "Backend already running on port " << port << std::endl;
    return std::nullopt;
  }
  std::cout << "Starting native backend on port " << port << "..." << std::endl;

  const std::string exe = executable_path_of(options);
  const std::optional<std::string> exe_dir = exe.empty() ? std::nullopt : parent_of(exe);
  const std::optional<std::string> service_dir = find_service_dir(exe_dir);
  if (!service_dir) return kNotFound;
  std::cout << "Using backend at: " << *service_dir << std::endl;

  std::string program = "node";
  if (auto bundled = find_bundled_runtime(exe_dir)) {
    std::cout << "Using bundled Node.js: " << *bundled << std::endl;
    program = *bundled;
  } else {
    std::cout << "Using system Node.js" << std::endl;
  }

  auto spawned = spawn_service(program, *service_dir, port);
  if (auto* failure = std::get_if<std::string>(&spawned)) {
    return "Failed to start backend via " + program + ": " + *failure;
  }
  SpawnedService& child = std::get<SpawnedService>(spawned);
  // Stored before the wait, so that stop_backend_child can reach the child during it. The error
  // return after the last attempt leaves it in the slot too.
  store_backend_child(BackendChild{child.pid, false});

  std::cout << "Waiting for backend to be ready..." << std::endl;
  // With the defaults, 60 pauses of 500 ms give about 30 seconds besides the probes; a pause
  // follows the last attempt as well.
  for (int attempt = 0; attempt < options.attempts; ++attempt) {
    if (probe_backend(port)) {
      std::cout << "Backend ready on port " << port << std::endl;
      return std::nullopt;
    }
    // A pause ends early when the child says it has taken the port (or has ended): the probe after it
    // then finds the port at once instead of one full pause later.
    const int wake_fd = child.ready.watch_fd();
    if (options.pause_between_attempts) {
      if (!options.pause_between_attempts(options.pause, wake_fd)) return std::nullopt;
    } else {
      pause_or_wake(options.pause, wake_fd);
    }
    // Once readable, the pipe would stay so and make each later pause return at once, using up the
    // attempts in a moment.
    child.ready.drop_if_arrived();
  }
  return "Backend failed to start on port " + std::to_string(port) + ". Check logs for details.";
}

}  // namespace quorvel::service
