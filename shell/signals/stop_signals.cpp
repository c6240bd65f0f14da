#include "signals/stop_signals.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace quorvel::shell {
namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

volatile sig_atomic_t noted_signal = 0;
int wake_pipe[2] = {-1, -1};  // the handler writes a byte to wake the start-up wait
guint loop_sources[std::size(kStopSignals)] = {};

void restore_default_actions() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int signo : kStopSignals) ::sigaction(signo, &action, nullptr);
}

// Async-signal-safe: note, wake, and leave the next signal to its default action.
void on_startup_signal(int signo) {
  const int saved_errno = errno;
  noted_signal = signo;
  if (wake_pipe[1] >= 0) {
    ssize_t ignored = ::write(wake_pipe[1], "x", 1);
    (void)ignored;
  }
  restore_default_actions();
  errno = saved_errno;
}

// Once stopping has begun, nothing is taken on the loop any more: a second signal ends the process.
void stop_watching_on_loop() {
  restore_default_actions();
  for (guint& id : loop_sources) {
    if (id != 0) g_source_remove(id);
    id = 0;
  }
}

gboolean on_loop_signal(gpointer data) {
  const auto* app = static_cast<const zelvo::AppHandle*>(data);
  stop_watching_on_loop();
  app->exit(0);
  return G_SOURCE_REMOVE;
}

}  // namespace

void note_stop_signals_during_startup() {
  if (wake_pipe[0] < 0 && ::pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) wake_pipe[0] = wake_pipe[1] = -1;
  struct sigaction action {};
  action.sa_handler = on_startup_signal;
  sigemptyset(&action.sa_mask);
  for (int signo : kStopSignals) sigaddset(&action.sa_mask, signo);
  action.sa_flags = SA_RESTART;
  for (int signo : kStopSignals) ::sigaction(signo, &action, nullptr);
}

bool stop_signal_noted() { return noted_signal != 0; }

bool sleep_unless_stop_signal(std::chrono::milliseconds duration, int wake_fd) {
  const auto deadline = std::chrono::steady_clock::now() + duration;
  while (!stop_signal_noted()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return true;
    pollfd wake[2] = {{wake_pipe[0], POLLIN, 0}, {wake_fd, POLLIN, 0}};
    ::poll(wake, 2, static_cast<int>(left.count()));  // a negative descriptor is skipped
    if (wake[1].revents != 0 && !stop_signal_noted()) return true;
  }
  return false;
}

void quit_on_stop_signals(const zelvo::AppHandle& app) {
  // Kept for the rest of the process: the watches can fire until it ends.
  auto* watched = new zelvo::AppHandle(app);
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
    loop_sources[i] = g_unix_signal_add(kStopSignals[i], on_loop_signal, watched);
  }
  // A signal noted before the watches were in place (late in start-up) is acted on now.
  if (stop_signal_noted()) on_loop_signal(watched);
}

}  // namespace quorvel::shell
