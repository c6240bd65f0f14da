// Page-event listeners by window. The bus only records who listens; delivery is the backend's script
// evaluation in each listening window.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zelvo::detail {

struct EventListener {
  std::uint64_t id;
  std::string event;
  std::string window_label;
};

class EventBus {
 public:
  std::uint64_t listen(const std::string& event, const std::string& window_label);
  bool unlisten(std::uint64_t id, const std::string& window_label);
  void forget_window(const std::string& window_label);
  // The labels of windows that listen to `event`, each once; only `target` when given.
  std::vector<std::string> targets(const std::string& event, const std::optional<std::string>& target) const;

 private:
  mutable std::mutex mutex_;
  std::vector<EventListener> listeners_;
  std::uint64_t next_id_ = 1;
};

// Event names: letters, digits, "-", "/", ":" and "_", not empty.
bool valid_event_name(const std::string& name);

}  // namespace zelvo::detail
