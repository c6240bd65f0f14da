/*
 * Decodes base64 one UTF-8 character at a time, so that an error can name the whole offending
 * character. On failure the bytes decoded so far are dropped.
 */
#include "decode_base64.h"

#include <glib.h>

#include <cstdint>

namespace quorvel::automation {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Characters with the Unicode White_Space property.
bool is_unicode_white_space(gunichar c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

int alphabet_index(gunichar c) {
  // Without this check the cast would cut U+0141 down to 0x41 and accept it as "A".
  if (c >= 0x80) return -1;
  auto pos = kAlphabet.find(static_cast<char>(c));
  return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

std::string utf8_of(gunichar c) {
  char buffer[8];
  int n = g_unichar_to_utf8(c, buffer);
  return std::string(buffer, static_cast<size_t>(n));
}

DecodedBase64 invalid(std::string character) { return {{}, "Invalid base64 character: " + character}; }

}  // namespace

DecodedBase64 decode_base64(std::string_view text) {
  DecodedBase64 result;
  std::uint32_t bits = 0;
  int pending = 0;
  const char* p = text.data();
  const char* end = text.data() + text.size();
  while (p < end) {
    gunichar c = g_utf8_get_char_validated(p, end - p);
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) return invalid(std::string(1, *p));
    p = g_utf8_next_char(p);
    if (is_unicode_white_space(c)) continue;
    if (c == '=') break;
    int index = alphabet_index(c);
    if (index < 0) return invalid(utf8_of(c));
    // At most 12 bits are pending, so 16 are enough. For "iV", 34 and 21 combine to 2197 with 12
    // pending; shifting right by 4 gives 137, the byte 0x89. Bits left over at the end are
    // discarded.
    bits = ((bits << 6) | static_cast<std::uint32_t>(index)) & 0xFFFF;
    pending += 6;
    if (pending >= 8) {
      pending -= 8;
      result.bytes.push_back(static_cast<char>((bits >> pending) & 0xFF));
    }
  }
  return result;
}

}  // namespace quorvel::automation
