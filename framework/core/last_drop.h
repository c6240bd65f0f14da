// The files last dropped on each window from the desktop. The page of that window may read exactly
// these paths, wherever they lie; the paths are compared as the file-system scope resolves them.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo::detail {

class LastDrops {
 public:
  static LastDrops& instance();

  // Replaces the window's record with these paths (absolute; others are left out).
  void record(const std::string& window_label, const std::vector<std::string>& paths);
  // The resolved path when it is one of the window's last dropped paths.
  std::optional<std::string> find(const std::string& window_label, std::string_view path) const;
  void forget(const std::string& window_label);

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::set<std::string>> drops_;
};

}  // namespace zelvo::detail
