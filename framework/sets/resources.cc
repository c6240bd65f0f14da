/*
 * Keeps shared resources in one process-wide table, under ids counted up from 1 and tied to the
 * label of the window they were added for. A lookup or close succeeds only when id and label both
 * match, so an id used with another window's label finds nothing. One mutex guards the counter and
 * the map.
 */
#include "resources.h"

#include <vector>

namespace zelvo::detail {

ResourceTable& ResourceTable::instance() {
  static ResourceTable table;
  return table;
}

std::uint32_t ResourceTable::add(std::string window_label, std::shared_ptr<Resource> resource) {
  std::lock_guard lock(mutex_);
  std::uint32_t id = next_++;
  items_[id] = {std::move(window_label), std::move(resource)};
  return id;
}

// The result shares ownership: a resource closed meanwhile lives on until the caller lets go of
// it.
std::shared_ptr<Resource> ResourceTable::get(std::uint32_t id, const std::string& window_label) {
  std::lock_guard lock(mutex_);
  auto it = items_.find(id);
  if (it == items_.end() || it->second.first != window_label) return nullptr;
  return it->second.second;
}

bool ResourceTable::close(std::uint32_t id, const std::string& window_label) {
  std::shared_ptr<Resource> dropped;  // released outside the lock: closing may join a thread
  {
    std::lock_guard lock(mutex_);
    auto it = items_.find(id);
    if (it == items_.end() || it->second.first != window_label) return false;
    dropped = std::move(it->second.second);
    items_.erase(it);
  }
  return true;
}

void ResourceTable::close_window(const std::string& window_label) {
  // Declared outside the locked block, so destructors run after the unlock and may call the table
  // without deadlock.
  std::vector<std::shared_ptr<Resource>> dropped;
  {
    std::lock_guard lock(mutex_);
    for (auto it = items_.begin(); it != items_.end();) {
      if (it->second.first == window_label) {
        dropped.push_back(std::move(it->second.second));
        it = items_.erase(it);
      } else {
        ++it;
      }
    }
  }
}

}  // namespace zelvo::detail
