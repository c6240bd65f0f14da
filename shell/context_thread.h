// Builds the application context on its own thread with an 8 MiB stack, as start-up requires.
#pragma once

#include "zelvo/context.h"

namespace quorvel::shell {

inline constexpr const char* CONTEXT_THREAD_NAME = "generated zelvo context creation";
inline constexpr std::size_t CONTEXT_THREAD_STACK = 8 * 1024 * 1024;

// Ends the process when the thread cannot be created or the build fails on it.
zelvo::Context build_context_on_thread();

}  // namespace quorvel::shell
