#include "decode_base64.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>

namespace quorvel::automation {
namespace {

struct Case {
  std::string input;
  std::string bytes;
};

TEST(DecodeBase64, DecodesLikeTheStandardWithWhiteSpaceAndMissingPadding) {
  const Case cases[] = {
      // RFC 4648 section 10
      {"", ""},
      {"Zg==", "f"},
      {"Zm8=", "fo"},
      {"Zm9v", "foo"},
      {"Zm9vYg==", "foob"},
      {"Zm9vYmE=", "fooba"},
      {"Zm9vYmFy", "foobar"},
      // padding is optional and its count unchecked
      {"Zm9vYg", "foob"},
      {"Zm9vYmE", "fooba"},
      {"Zg=", "f"},
      // "=" ends the input
      {"Zg==Zm9v", "f"},
      {"Zg=*not read*", "f"},
      // white space anywhere, ASCII and Unicode
      {"  Zm9v\r\nYmFy\t", "foobar"},
      {"Zm9v\vYmFy\f", "foobar"},
      {"\xC2\xA0Zm9v\xE2\x80\x83YmFy\xE3\x80\x80", "foobar"},  // NBSP, EM SPACE, IDEOGRAPHIC SPACE
      {"Zm9v\xC2\x85YmFy\xE2\x80\xA8", "foobar"},              // NEL, LINE SEPARATOR
      // leftover bits are dropped
      {"Z", ""},
      {"Zm9vY", "foo"},
  };
  for (const auto& c : cases) {
    DecodedBase64 result = decode_base64(c.input);
    EXPECT_TRUE(result.ok()) << c.input << ": " << result.error;
    EXPECT_EQ(result.bytes, c.bytes) << c.input;
  }
}

TEST(DecodeBase64, RoundTripsEveryByteValue) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  for (size_t len : {size_t{1}, size_t{2}, size_t{3}, size_t{255}, size_t{256}}) {
    gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(all.data()), len);
    DecodedBase64 result = decode_base64(encoded);
    g_free(encoded);
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.bytes, all.substr(0, len));
  }
}

TEST(DecodeBase64, RefusesCharactersOutsideTheStandardAlphabet) {
  const Case cases[] = {
      {"Zm9v*", "*"},
      {"Zm-_", "-"},                         // URL-safe alphabet is not accepted
      {"Zm9v\xC3\xA9", "\xC3\xA9"},          // a non-ASCII letter, reported whole
      {"Zm9v\xE2\x80\x8B", "\xE2\x80\x8B"},  // ZERO WIDTH SPACE is not white space
      {"Zm9v\xC5\x81", "\xC5\x81"},          // U+0141, whose low byte is the letter "A"
      {"Zm9v\xEF\xBD\x81", "\xEF\xBD\x81"},  // U+FF41, whose low byte is the letter "A"
      {"Zm.9", "."},
  };
  for (const auto& c : cases) {
    DecodedBase64 result = decode_base64(c.input);
    EXPECT_EQ(result.error, "Invalid base64 character: " + c.bytes) << c.input;
  }
}

}  // namespace
}  // namespace quorvel::automation
