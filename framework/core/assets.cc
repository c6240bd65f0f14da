/*
 * Serves files from a constant table of brotli-compressed entries sorted by key. serve_asset turns
 * a request path into candidate keys, get_kept finds an entry by binary search and decompresses it
 * on first use, and the MIME type comes from the key that matched. Decompressed bytes are shared
 * by all copies of a table, so threads holding different copies still fill the same slots.
 */
#include "zelvo/assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>

namespace zelvo {

// One slot per entry, filled on the entry's first request.
struct AssetTable::KeptBytes {
  // The vector gets its full size here and is never resized, so a reference to a slot stays valid
  // without the lock.
  explicit KeptBytes(std::size_t count) : bytes(count) {}
  std::mutex mutex;
  // A null slot means the entry was not decoded yet or could not be decoded.
  std::vector<std::shared_ptr<const std::string>> bytes;
};

// The entries are not copied: they must be sorted by key and outlive the table and its copies.
AssetTable::AssetTable(const AssetEntry* entries, std::size_t count, std::vector<ScriptHash> hashes)
    : entries_(entries),
      count_(count),
      hashes_(std::move(hashes)),
      kept_(std::make_shared<KeptBytes>(count)) {}

// The search stops at the first key not below the wanted one. With "/a.js" and "/c.js", asking for
// "/b.js" lands on "/c.js", and the comparison then rejects it.
const AssetEntry* AssetTable::find(std::string_view key) const {
  const AssetEntry* end = entries_ + count_;
  const AssetEntry* it =
      std::lower_bound(entries_, end, key, [](const AssetEntry& e, std::string_view k) { return e.key < k; });
  if (it == end || it->key != key) return nullptr;
  return it;
}

bool AssetTable::contains(std::string_view key) const { return find(key) != nullptr; }

// Decompresses anew on each call and gives the caller its own string; unknown and damaged entries
// both yield nothing.
std::optional<std::string> AssetTable::get(std::string_view key) const {
  const AssetEntry* entry = find(key);
  if (!entry) return std::nullopt;
  return brotli_decompress(entry->data, entry->size);
}

std::shared_ptr<const std::string> AssetTable::get_kept(std::string_view key) const {
  const AssetEntry* entry = find(key);
  if (!entry) return nullptr;
  // The entry's position in the table is also its slot number. Only the reference is formed here;
  // the pointer itself is read and written under the lock.
  std::shared_ptr<const std::string>& slot = kept_->bytes[std::size_t(entry - entries_)];
  {
    std::lock_guard lock(kept_->mutex);
    if (slot) return slot;
  }
  // Decompressed outside the lock; when two first requests race, the first stored copy is kept.
  std::optional<std::string> bytes = brotli_decompress(entry->data, entry->size);
  // A failure is not remembered, so the next request tries again.
  if (!bytes) return nullptr;
  auto decoded = std::make_shared<const std::string>(std::move(*bytes));
  std::lock_guard lock(kept_->mutex);
  if (!slot) slot = std::move(decoded);
  // The result is copied before the lock is released, so this read is protected too.
  return slot;
}

// The views refer to the table's keys and are valid only as long as the entries.
std::vector<std::string_view> AssetTable::keys() const {
  std::vector<std::string_view> out;
  out.reserve(count_);
  for (std::size_t i = 0; i < count_; ++i) out.push_back(entries_[i].key);
  return out;
}

std::vector<ScriptHash> AssetTable::script_hashes(std::string_view /*page_path*/) const {
  // No page has inline scripts, so the per-page list adds nothing.
  return hashes_;
}

std::optional<std::string> brotli_decompress(const std::uint8_t* data, std::size_t size) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!state) return std::nullopt;
  std::string out;
  std::array<std::uint8_t, 64 * 1024> chunk;
  std::size_t available_in = size;
  const std::uint8_t* next_in = data;
  while (true) {
    // The output window is reset for each round, while the input position carries over from the
    // round before.
    std::size_t available_out = chunk.size();
    std::uint8_t* next_out = chunk.data();
    BrotliDecoderResult result = BrotliDecoderDecompressStream(state.get(), &available_in, &next_in,
                                                               &available_out, &next_out, nullptr);
    // The decoder lowers available_out by what it wrote: if 15536 of 65536 remain, 50000 bytes are
    // appended.
    out.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - available_out);
    if (result == BROTLI_DECODER_RESULT_SUCCESS) {
      // Bytes left over after the end of the stream make the whole entry invalid.
      return available_in == 0 ? std::optional<std::string>(std::move(out)) : std::nullopt;
    }
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
    return std::nullopt;  // error, or the stream ended early
  }
}

std::string mime_type_for(std::string_view path) {
  static const std::array<std::pair<std::string_view, std::string_view>, 22> kTypes{{
      {".html", "text/html"},
      {".htm", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/vnd.microsoft.icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".otf", "font/otf"},
      {".eot", "application/vnd.ms-fontobject"},
      {".txt", "text/plain"},
      {".wasm", "application/wasm"},
      {".webmanifest", "application/manifest+json"},
  }};
  std::size_t slash = path.rfind('/');
  std::size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a directory: "/v1.2/readme" has its dot at 3 and slash
  // at 5, so it counts as having no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return "application/octet-stream";
  }
  // The extension starts at the last dot and is compared in lower case, so "Logo.PNG" becomes
  // ".png" and "app.min.js" gives ".js".
  std::string ext(path.substr(dot));
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const auto& [suffix, type] : kTypes) {
    if (ext == suffix) return std::string(type);
  }
  return "application/octet-stream";
}

// Tries the exact file, then the page forms, then the main page, which lets paths known only to
// the page's own router load the application.
std::optional<ServedAsset> serve_asset(const AssetTable& table, std::string_view request_path) {
  std::string path(request_path);
  if (path.empty() || path == "/") path = "index.html";
  // Keys are absolute; a relative request names the same file.
  auto as_key = [](std::string p) { return p.empty() || p[0] != '/' ? "/" + p : p; };
  // A request for "settings" tries "/settings", "/settings.html", "/settings/index.html" and
  // finally "/index.html".
  const std::string candidates[] = {as_key(path), as_key(path + ".html"), as_key(path + "/index.html"),
                                    "/index.html"};
  for (const std::string& key : candidates) {
    std::shared_ptr<const std::string> body = table.get_kept(key);
    if (!body) continue;  // a damaged entry is as good as a missing one
    // The type follows the matched key, not the request, so a missing image answered with the main
    // page is sent as text/html.
    return ServedAsset{key, mime_type_for(key), *body};
  }
  // Reached only when the main page itself is absent or cannot be decoded.
  return std::nullopt;
}

}  // namespace zelvo
