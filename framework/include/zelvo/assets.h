// The embedded asset table: brotli-compressed files keyed by their absolute path ("/index.html"),
// decompressed on every lookup, plus the script hashes computed at build time. Serving keeps each asset's
// decompressed bytes after its first request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo {

struct AssetEntry {
  std::string_view key;      // "/index.html", "/assets/<name>.<tag>.<ext>"
  const std::uint8_t* data;  // one complete brotli stream
  std::size_t size;          // compressed size
};

struct ScriptHash {
  std::string text;  // "'sha256-<base64>'"
};

class AssetTable {
 public:
  AssetTable() = default;
  // `entries` must be sorted by key (the packer emits them so); they are constant data of the program.
  AssetTable(const AssetEntry* entries, std::size_t count, std::vector<ScriptHash> hashes);

  // Exact, case-sensitive key match; the decompressed bytes, or nothing.
  std::optional<std::string> get(std::string_view key) const;
  bool contains(std::string_view key) const;
  std::vector<std::string_view> keys() const;
  std::size_t size() const { return count_; }

  // All script hashes followed by the page's inline-script hashes (there are none).
  std::vector<ScriptHash> script_hashes(std::string_view page_path) const;

  const AssetEntry* find(std::string_view key) const;

  // Like get(), but decompresses each entry once and keeps the bytes for the table and its copies. Any
  // thread.
  std::shared_ptr<const std::string> get_kept(std::string_view key) const;

 private:
  struct KeptBytes;

  const AssetEntry* entries_ = nullptr;
  std::size_t count_ = 0;
  std::vector<ScriptHash> hashes_;
  std::shared_ptr<KeptBytes> kept_;
};

// What the zelvo scheme answers for a request path.
struct ServedAsset {
  std::string key;  // the table key that was served
  std::string mime_type;
  std::string body;
};

// Serving order: the path itself, path + ".html", path + "/index.html", then "index.html".
// An empty path or "/" stands for "index.html". Nothing when even the start page is missing.
std::optional<ServedAsset> serve_asset(const AssetTable& table, std::string_view request_path);

// Content type by file extension ("application/octet-stream" when unknown).
std::string mime_type_for(std::string_view path);

// Decompresses one brotli stream; nothing when the data is not a well-formed stream.
std::optional<std::string> brotli_decompress(const std::uint8_t* data, std::size_t size);

struct Icon {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // rows from the top, 4 bytes a pixel
};

}  // namespace zelvo
