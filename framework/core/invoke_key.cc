/*
 * Draws random bytes from the kernel and returns them as hex text.
 */
#include "invoke_key.h"

#include <sys/random.h>

#include <cerrno>

#include "zelvo/encoding.h"

namespace zelvo::detail {

std::optional<std::string> draw_invoke_key() {
  char bytes[16];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    // getrandom may deliver fewer bytes or be interrupted by a signal, so the loop asks for the
    // remainder.
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    got += static_cast<std::size_t>(n);
  }
  return hex_encode(std::string_view(bytes, sizeof bytes));
}

}  // namespace zelvo::detail
