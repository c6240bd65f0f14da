/*
 * Checks the bytes with GLib over their explicit length, so a NUL inside makes them invalid.
 */
#include "service/utf8.h"

#include <glib.h>

namespace quorvel::service {

bool is_valid_utf8(std::string_view bytes) {
  return g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr) == TRUE;
}

}  // namespace quorvel::service
