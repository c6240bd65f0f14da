// Serving the largest embedded asset against reading the same file from disk, measured side by side in
// one run. The first request decompresses the asset; serving keeps the bytes for the requests after it
// (a reload, a second window). Prints the ratio, and the first request on its own.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "quorvel/asset_table.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

int main() {
  zelvo::AssetTable table = quorvel::embedded_asset_table();
  std::string_view largest;
  std::size_t largest_size = 0;
  for (std::string_view key : table.keys()) {
    std::size_t size = table.get(key)->size();
    if (size > largest_size) {
      largest = key;
      largest_size = size;
    }
  }
  const std::filesystem::path file =
      std::filesystem::path(QUORVEL_EMBEDDED_PAGE) / std::string(largest.substr(1));
  constexpr int kRounds = 40;
  std::size_t checksum = 0;
  auto first_start = Clock::now();
  checksum += zelvo::serve_asset(table, largest)->body.size();
  const Clock::duration first = Clock::now() - first_start;
  Clock::duration served{}, read{};
  // Interleave the two so that both see the same machine state.
  for (int i = 0; i < kRounds; ++i) {
    auto t0 = Clock::now();
    std::optional<zelvo::ServedAsset> asset = zelvo::serve_asset(table, largest);
    auto t1 = Clock::now();
    std::string bytes = read_file(file);
    auto t2 = Clock::now();
    served += t1 - t0;
    read += t2 - t1;
    checksum += asset->body.size() + bytes.size();
  }
  auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count() / kRounds; };
  std::printf("largest asset %.*s: %zu bytes (%zu compressed)\n", int(largest.size()), largest.data(),
              largest_size, table.find(largest)->size);
  std::printf("first request      %8.3f ms (decompresses)\n",
              std::chrono::duration<double, std::milli>(first).count());
  std::printf("serve from table  %8.3f ms per request\n", ms(served));
  std::printf("read from disk    %8.3f ms per request\n", ms(read));
  std::printf("ratio table/disk  %8.2f\n", ms(served) / ms(read));
  return checksum == 0;
}
