/*
 * Keeps one started child in a slot shared between threads: storing overwrites it, inspecting
 * copies it out, and stopping takes it out, kills it and waits for its exit, each under the same
 * mutex.
 */
#include "service/backend_process.h"

#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <iostream>
#include <mutex>

namespace quorvel::service {
namespace {

std::mutex backend_process_lock;
std::optional<BackendChild> BACKEND_PROCESS;

}  // namespace

void store_backend_child(BackendChild child) {
  std::lock_guard<std::mutex> guard(backend_process_lock);
  BACKEND_PROCESS = child;
}

std::optional<BackendChild> current_backend_child() {
  std::lock_guard<std::mutex> guard(backend_process_lock);
  return BACKEND_PROCESS;
}

void stop_backend_child() {
  std::lock_guard<std::mutex> guard(backend_process_lock);
  std::optional<BackendChild> child;
  // Swapping with an empty optional clears the slot first, so a second stop finds nothing and does
  // not signal a pid that was already reaped.
  child.swap(BACKEND_PROCESS);
  if (!child) return;
  std::cout << "Stopping backend..." << std::endl;
  if (!child->exit_status_known) ::kill(child->pid, SIGKILL);  // a failure to signal changes nothing here
  int status = 0;
  while (::waitpid(child->pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace quorvel::service
