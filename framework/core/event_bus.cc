/*
 * Keeps a single list of who listens to what, guarded by a mutex that each EventBus method takes,
 * so calls may come from different threads. The id that listen returns is needed again for
 * unlisten, while forget_window drops all entries of a label at once. The lists from targets are
 * copies and may be out of date once the lock is released.
 */
#include "event_bus.h"

#include <algorithm>
#include <cctype>

namespace zelvo::detail {

std::uint64_t EventBus::listen(const std::string& event, const std::string& window_label) {
  std::lock_guard lock(mutex_);
  std::uint64_t id = next_id_++;
  listeners_.push_back({id, event, window_label});
  return id;
}

bool EventBus::unlisten(std::uint64_t id, const std::string& window_label) {
  std::lock_guard lock(mutex_);
  auto it = std::find_if(listeners_.begin(), listeners_.end(), [&](const EventListener& l) {
    // The label must match as well, so one window cannot remove the listener of another by its id.
    return l.id == id && l.window_label == window_label;
  });
  if (it == listeners_.end()) return false;
  listeners_.erase(it);
  return true;
}

void EventBus::forget_window(const std::string& window_label) {
  std::lock_guard lock(mutex_);
  std::erase_if(listeners_, [&](const EventListener& l) { return l.window_label == window_label; });
}

std::vector<std::string> EventBus::targets(const std::string& event,
                                           const std::optional<std::string>& target) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const EventListener& l : listeners_) {
    if (l.event != event) continue;
    if (target && l.window_label != *target) continue;
    if (std::find(out.begin(), out.end(), l.window_label) == out.end()) out.push_back(l.window_label);
  }
  return out;
}

bool valid_event_name(const std::string& name) {
  // std::isalnum needs a value in the unsigned char range; a negative char would be undefined
  // behaviour.
  return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_';
  });
}

}  // namespace zelvo::detail
