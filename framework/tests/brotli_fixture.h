// Builds a small asset table in memory, compressed the way the packer does it.
#pragma once

#include <brotli/encode.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "zelvo/assets.h"

namespace zelvo::testing {

inline std::string brotli_compress(const std::string& input) {
  std::size_t size = BrotliEncoderMaxCompressedSize(input.size()) + 64;
  std::string out(size, '\0');
  // size goes in as the buffer's capacity and comes back as the compressed length, which is why
  // the string is cut to it afterwards.
  BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, input.size(),
                        reinterpret_cast<const uint8_t*>(input.data()), &size,
                        reinterpret_cast<uint8_t*>(out.data()));
  out.resize(size);
  return out;
}

// Owns the keys and compressed bodies that its entries refer to, so the fixture must outlive the
// use of a table made from it.
class FixtureTable {
 public:
  explicit FixtureTable(const std::map<std::string, std::string>& files) {
    for (const auto& [key, body] : files) {
      keys_.push_back(key);
      blobs_.push_back(brotli_compress(body));
    }
    // A second loop, because pointers taken while blobs_ was still growing could dangle: a
    // reallocation moves the strings, and short ones keep their bytes inside the string object.
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      entries_.push_back(
          {keys_[i], reinterpret_cast<const std::uint8_t*>(blobs_[i].data()), blobs_[i].size()});
    }
  }
  AssetTable table() const { return AssetTable(entries_.data(), entries_.size(), {}); }

 private:
  std::vector<std::string> keys_;  // std::map order: sorted
  std::vector<std::string> blobs_;
  std::vector<AssetEntry> entries_;
};

}  // namespace zelvo::testing
