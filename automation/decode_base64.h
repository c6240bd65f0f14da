// The screenshot route's base64 reader: standard alphabet, white space ignored, "=" ends the input.
#pragma once

#include <string>
#include <string_view>

namespace quorvel::automation {

struct DecodedBase64 {
  std::string bytes;
  std::string error;  // empty on success
  bool ok() const { return error.empty(); }
};

// Fails with "Invalid base64 character: <c>" on the first character outside the alphabet.
DecodedBase64 decode_base64(std::string_view text);

}  // namespace quorvel::automation
