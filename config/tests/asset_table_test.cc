// The embedded table against the page folder it was packed from.
#include "quorvel/asset_table.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace quorvel {
namespace {

namespace fs = std::filesystem;

// The build supplies this path, and it has to be the folder the table was packed from, or the
// comparisons below mean nothing.
const fs::path kPage = QUORVEL_EMBEDDED_PAGE;

// Binary mode keeps the bytes as they are for an exact comparison. A file that cannot be opened
// gives an empty string, not an error.
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Builds the quoted form a content security policy uses for a script hash, to be compared as text
// with the table's own.
std::string sha256_source(const std::string& bytes) {
  GChecksum* sum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(sum, reinterpret_cast<const guchar*>(bytes.data()), gssize(bytes.size()));
  guint8 digest[32];
  // Holds the buffer's size going in and the number of bytes written coming out, 32 for SHA-256.
  gsize length = sizeof digest;
  g_checksum_get_digest(sum, digest, &length);
  g_checksum_free(sum);
  gchar* b64 = g_base64_encode(digest, length);
  std::string text = std::string("'sha256-") + b64 + "'";
  g_free(b64);
  return text;
}

// Checks both directions: each file must be in the table with equal bytes, and the table may hold
// no key without a file.
TEST(EmbeddedAssets, HoldEveryFileOfThePageFolder) {
  zelvo::AssetTable table = embedded_asset_table();
  std::set<std::string> on_disk;
  std::set<std::string> script_hashes;
  for (const auto& entry : fs::recursive_directory_iterator(kPage)) {
    if (!entry.is_regular_file()) continue;
    // Keys start with a slash and use forward slashes, so js/app.js in the folder becomes
    // "/js/app.js".
    std::string key = "/" + fs::relative(entry.path(), kPage).generic_string();
    on_disk.insert(key);
    std::optional<std::string> bytes = table.get(key);
    ASSERT_TRUE(bytes) << key;
    EXPECT_EQ(*bytes, read(entry.path())) << key;
    // A set keeps one hash for scripts with equal content, so the count below is of distinct
    // hashes.
    if (entry.path().extension() == ".js") script_hashes.insert(sha256_source(*bytes));
  }
  std::vector<std::string_view> keys = table.keys();
  EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()), on_disk);

  std::vector<zelvo::ScriptHash> hashes = table.script_hashes("/index.html");
  EXPECT_EQ(hashes.size(), script_hashes.size());
  for (const zelvo::ScriptHash& hash : hashes) {
    // The opening quote and "sha256-" take 8 characters, the base64 of 32 bytes 44 and the closing
    // quote 1, 53 in all.
    EXPECT_EQ(hash.text.size(), 53u) << hash.text;
    EXPECT_TRUE(script_hashes.count(hash.text)) << hash.text;
  }
}

TEST(EmbeddedAssets, ServeTheStartPageForRoutes) {
  zelvo::AssetTable table = embedded_asset_table();
  const std::string start = read(kPage / "index.html");
  // The empty path, the root and routes that have no file all have to end at the start page.
  for (const char* path : {"", "/", "/index.html", "/terminal-popup", "/no/such/route"}) {
    std::optional<zelvo::ServedAsset> served = zelvo::serve_asset(table, path);
    ASSERT_TRUE(served) << path;
    EXPECT_EQ(served->key, "/index.html") << path;
    EXPECT_EQ(served->body.size(), start.size()) << path;
    EXPECT_EQ(served->mime_type, "text/html");
  }
  // A stylesheet by its exact key, and nothing from the lookup in another letter case.
  for (std::string_view key : table.keys()) {
    // The length test comes first, as the unsigned subtraction would wrap around for a key shorter
    // than four characters.
    if (key.size() < 4 || key.substr(key.size() - 4) != ".css") continue;
    std::string upper(key);
    // toupper is undefined for negative values, which a plain char can hold.
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    std::optional<zelvo::ServedAsset> css = zelvo::serve_asset(table, key);
    ASSERT_TRUE(css);
    EXPECT_EQ(css->mime_type, "text/css");
    EXPECT_FALSE(table.get(upper)) << upper;
    // The upper-case name misses the table and so falls back to the start page like an unknown
    // route.
    EXPECT_EQ(zelvo::serve_asset(table, upper)->key, "/index.html");
  }
}

TEST(DefaultIcon, IsTheProductMark) {
  zelvo::Icon icon = default_window_icon();
  ASSERT_EQ(icon.width, 32);
  ASSERT_EQ(icon.height, 32);
  // 32 by 32 pixels of four bytes each. These size checks must hold before pixel() indexes the
  // data.
  ASSERT_EQ(icon.rgba.size(), 4096u);
  auto pixel = [&](int x, int y) {
    // Rows follow each other without gaps: pixel (16, 2) starts at (2 * 32 + 16) * 4 = 320.
    const std::uint8_t* p = &icon.rgba[(y * 32 + x) * 4];
    return std::vector<int>{p[0], p[1], p[2], p[3]};
  };
  for (auto [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {31, 0}, {0, 31}, {31, 31}}) {
    EXPECT_EQ(pixel(x, y)[3], 0) << x << "," << y;  // transparent corners
  }
  EXPECT_EQ(pixel(16, 2), (std::vector<int>{26, 26, 46, 255}));   // the dark square
  EXPECT_EQ(pixel(15, 7), (std::vector<int>{0, 217, 255, 255}));  // the cyan glyph
  EXPECT_EQ(pixel(15, 15), (std::vector<int>{26, 26, 46, 255}));  // its hollow centre
}

}  // namespace
}  // namespace quorvel
