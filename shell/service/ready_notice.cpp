/*
 * Owns the read end of a notice pipe and provides a pause that a readable descriptor can cut
 * short.
 */
#include "service/ready_notice.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace quorvel::service {

ReadyNotice& ReadyNotice::operator=(ReadyNotice&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far is closed before the other's is taken over, and the source is
    // left at -1 so that only one object closes it.
    close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

void ReadyNotice::drop_if_arrived() {
  if (fd_ < 0) return;
  pollfd ready{fd_, POLLIN, 0};
  // Time-out 0 looks without waiting. A hang-up counts as arrival too, since poll reports it
  // unasked.
  if (::poll(&ready, 1, 0) > 0) close();
}

void ReadyNotice::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool pause_or_wake(std::chrono::milliseconds duration, int wake_fd) {
  if (wake_fd < 0) {
    std::this_thread::sleep_for(duration);
    return true;
  }
  // A fixed deadline keeps the total right when signals interrupt poll: interrupted after 200 of
  // 500 ms, the next round waits about 300.
  const auto deadline = std::chrono::steady_clock::now() + duration;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return true;
    pollfd wake{wake_fd, POLLIN, 0};
    const int ready = ::poll(&wake, 1, static_cast<int>(left.count()));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) {
      std::this_thread::sleep_for(left);  // the descriptor cannot be watched: the plain pause
      return true;
    }
  }
}

}  // namespace quorvel::service
