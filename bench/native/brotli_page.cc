/*
 * Compresses a page with Brotli in one call, into a buffer of the worst-case size that is then cut
 * to the written length.
 */
#include <brotli/encode.h>

#include <string>

std::string brotli_page(const std::string& html) {
  std::size_t size = BrotliEncoderMaxCompressedSize(html.size()) + 64;
  std::string out(size, '\0');
  BrotliEncoderCompress(9, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, html.size(),
                        reinterpret_cast<const uint8_t*>(html.data()), &size,
                        reinterpret_cast<uint8_t*>(out.data()));
  out.resize(size);
  return out;
}
