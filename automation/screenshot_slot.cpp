/*
 * Passes one image between threads under a single mutex; a newer image overwrites one that nobody
 * has taken.
 */
#include "screenshot_slot.h"

#include <mutex>

namespace quorvel::automation {
namespace {

std::mutex screenshot_lock;
std::optional<std::string> screenshot_slot;

}  // namespace

void put_screenshot(std::string data_url) {
  std::lock_guard<std::mutex> guard(screenshot_lock);
  screenshot_slot = std::move(data_url);
}

std::optional<std::string> take_screenshot() {
  std::lock_guard<std::mutex> guard(screenshot_lock);
  std::optional<std::string> taken;
  // Swapped rather than moved, because a moved-from optional still counts as holding a value.
  taken.swap(screenshot_slot);
  return taken;
}

}  // namespace quorvel::automation
