/*
 * Tests whether something accepts TCP connections on a loopback port, by a non-blocking connect
 * whose outcome is awaited with poll and then read from the socket. The descriptor lives in a
 * small owner, so each return path closes it.
 */
#include "service/probe_backend.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace quorvel::service {
namespace {

class Socket {
 public:
  Socket() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

bool probe_backend(std::uint16_t port, std::chrono::milliseconds timeout) {
  Socket sock;
  if (sock.fd() < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(sock.fd(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) return true;
  // EINPROGRESS means the handshake is still under way; any other error, such as an immediate
  // refusal, ends the probe here.
  if (errno != EINPROGRESS) return false;

  pollfd pfd{sock.fd(), POLLOUT, 0};
  int ready;
  do {
    ready = ::poll(&pfd, 1, static_cast<int>(timeout.count()));
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0) return false;
  // The socket turns writable on failure as well as success, so SO_ERROR decides: 0 means
  // connected, ECONNREFUSED that nobody listens.
  int error = 0;
  socklen_t len = sizeof error;
  if (::getsockopt(sock.fd(), SOL_SOCKET, SO_ERROR, &error, &len) != 0) return false;
  return error == 0;
}

}  // namespace quorvel::service
