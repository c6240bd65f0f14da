// The service child's notice that it holds its port: the read end of a pipe whose write end the child
// inherits (its number is in QUORVEL_READY_FD). The child writes a byte and closes it once the port is
// taken; it ends just as visibly when the child exits first. Either way the readiness wait's pause can end
// early instead of running its full length.
#pragma once

#include <chrono>

namespace quorvel::service {

class ReadyNotice {
 public:
  explicit ReadyNotice(int read_fd = -1) : fd_(read_fd) {}
  ~ReadyNotice() { close(); }
  ReadyNotice(ReadyNotice&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  ReadyNotice& operator=(ReadyNotice&& other) noexcept;
  ReadyNotice(const ReadyNotice&) = delete;
  ReadyNotice& operator=(const ReadyNotice&) = delete;

  // The descriptor a pause may watch, or -1 once the notice has come (or there never was one).
  int watch_fd() const { return fd_; }
  // Stops watching once the notice has come, so that later pauses run their full length.
  void drop_if_arrived();

 private:
  void close();
  int fd_;
};

// Sleeps for the duration, or less when `wake_fd` (-1: none) becomes readable. Always true: go on waiting.
bool pause_or_wake(std::chrono::milliseconds duration, int wake_fd);

}  // namespace quorvel::service
