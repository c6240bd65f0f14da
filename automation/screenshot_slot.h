// The process-wide, lock-guarded slot holding the last PNG data URL the page handed over.
#pragma once

#include <optional>
#include <string>

namespace quorvel::automation {

// Replaces the slot's content (the native command `automation_screenshot_data`).
void put_screenshot(std::string data_url);

// Takes the content out, leaving the slot empty (the screenshot route).
std::optional<std::string> take_screenshot();

}  // namespace quorvel::automation
