// The start-up half of the stop signals: each signal is noted and wakes the wait, the next one ends the
// process. Each case runs in a child process of its own (the dispositions are process-wide).
#include "signals/stop_signals.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

namespace quorvel::shell {
namespace {

using namespace std::chrono_literals;

TEST(StopSignalsDuringStartup, TheFirstSignalIsNotedAndEndsTheWaitTheSecondEndsTheProcess) {
  for (int signo : {SIGTERM, SIGINT, SIGHUP}) {
    EXPECT_EXIT(
        {
          note_stop_signals_during_startup();
          if (stop_signal_noted() || !sleep_unless_stop_signal(1ms)) ::_exit(1);
          ::raise(signo);
          if (!stop_signal_noted()) ::_exit(2);
          if (sleep_unless_stop_signal(60s)) ::_exit(3);  // returns at once, not after the minute
          ::raise(signo);
          ::_exit(4);
        },
        testing::KilledBySignal(signo), "")
        << strsignal(signo);
  }
}

TEST(StopSignalsDuringStartup, ASignalDuringTheSleepWakesIt) {
  EXPECT_EXIT(
      {
        note_stop_signals_during_startup();
        if (::fork() == 0) {
          ::usleep(100 * 1000);
          ::kill(::getppid(), SIGTERM);
          ::_exit(0);
        }
        ::_exit(sleep_unless_stop_signal(60s) ? 1 : 0);
      },
      testing::ExitedWithCode(0), "");
}

// The readiness wait's pause also ends, going on, once the service's notice descriptor is readable.
TEST(StopSignalsDuringStartup, AReadableDescriptorEndsTheSleepWithoutStopping) {
  EXPECT_EXIT(
      {
        note_stop_signals_during_startup();
        int notice[2];
        if (::pipe(notice) != 0) ::_exit(2);
        if (::write(notice[1], "\n", 1) != 1) ::_exit(3);
        ::_exit(sleep_unless_stop_signal(60s, notice[0]) && !stop_signal_noted() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quorvel::shell
