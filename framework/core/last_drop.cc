/*
 * Remembers per window which paths were last dropped on it, in one process-wide record behind a
 * mutex. record and find both pass paths through resolve_path, so different spellings of a file
 * compare equal.
 */
#include "last_drop.h"

#include "fs_scope.h"

namespace zelvo::detail {

LastDrops& LastDrops::instance() {
  static LastDrops drops;
  return drops;
}

void LastDrops::record(const std::string& window_label, const std::vector<std::string>& paths) {
  // Resolving touches the file system, so it is done before taking the lock.
  std::set<std::string> resolved;
  for (const std::string& path : paths) {
    if (std::optional<std::string> r = resolve_path(path)) resolved.insert(*r);
  }
  std::lock_guard lock(mutex_);
  // Replaces the old set, even with an empty one.
  drops_[window_label] = std::move(resolved);
}

std::optional<std::string> LastDrops::find(const std::string& window_label, std::string_view path) const {
  std::optional<std::string> resolved = resolve_path(path);
  if (!resolved) return std::nullopt;
  std::lock_guard lock(mutex_);
  auto it = drops_.find(window_label);
  if (it == drops_.end() || it->second.count(*resolved) == 0) return std::nullopt;
  return resolved;
}

void LastDrops::forget(const std::string& window_label) {
  std::lock_guard lock(mutex_);
  drops_.erase(window_label);
}

}  // namespace zelvo::detail
