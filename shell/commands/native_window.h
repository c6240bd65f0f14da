// The window `open_native_window` creates: a remote page in a 1200 x 800 centred window.
#pragma once

#include <cstdint>
#include <string>

#include "zelvo/result.h"
#include "zelvo/window.h"

namespace quorvel::shell {

// Label "external-<unix ms>"; fails with "Invalid URL: <reason>" unless `url` is an absolute URL.
zelvo::Result<zelvo::WindowConfig> native_window_config(const std::string& url, const std::string& title,
                                                        std::int64_t unix_ms);

std::int64_t unix_time_ms();

}  // namespace quorvel::shell
