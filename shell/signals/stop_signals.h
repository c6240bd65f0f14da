// SIGTERM, SIGINT and SIGHUP end the shell as the menu's Quit does; a second one ends it at once.
#pragma once

#include <chrono>

#include "zelvo/app.h"

namespace quorvel::shell {

// Before the event loop exists: a stop signal is only noted (and wakes sleep_unless_stop_signal), so that
// start-up can stop the child it started and exit. From then on the signals have their default action.
void note_stop_signals_during_startup();

// True once a stop signal was noted during start-up.
bool stop_signal_noted();

// Sleeps for the duration, or less when a stop signal comes or `wake_fd` (-1: none) becomes readable;
// false when a stop signal was noted.
bool sleep_unless_stop_signal(std::chrono::milliseconds duration, int wake_fd = -1);

// On the event loop: the first stop signal ends the application through app.exit(0), which destroys every
// window, so that "main" reports its destruction and the service child is stopped. A signal noted during
// start-up is acted on now. Main thread.
void quit_on_stop_signals(const zelvo::AppHandle& app);

}  // namespace quorvel::shell
