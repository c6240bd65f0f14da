/*
 * Checks which window events stop the service, using a real sleep process in the service's place.
 * The process is put in the shared child slot, events that must be ignored are sent first, and
 * then the one that must empty the slot. The order matters, because the ignored events prove
 * something only while a child is stored.
 */
#include "service/window_event.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "service/backend_process.h"

// POSIX leaves this declaration to the program.
extern char** environ;

namespace quorvel::service {
namespace {

pid_t start_sleeper() {
  pid_t pid = -1;
  // argv takes pointers to non-const char, so the words are arrays, not literals.
  char sleep_cmd[] = "sleep";
  char seconds[] = "60";
  char* argv[] = {sleep_cmd, seconds, nullptr};
  EXPECT_EQ(::posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ), 0);
  return pid;
}

TEST(HandleWindowEvent, OnlyTheDestructionOfMainStopsTheService) {
  const pid_t pid = start_sleeper();
  store_backend_child(BackendChild{pid, false});

  struct Case {
    std::string label;
    zelvo::WindowEventKind kind;
  };
  // Each row misses by one thing: the kind of event, or a label that differs even by case or a
  // trailing space.
  const Case ignored[] = {
      {"main", zelvo::WindowEventKind::CloseRequested},
      {"main", zelvo::WindowEventKind::Focused},
      {"external-1765800000000", zelvo::WindowEventKind::Destroyed},
      {"Main", zelvo::WindowEventKind::Destroyed},
      {"main ", zelvo::WindowEventKind::Destroyed},
  };
  testing::internal::CaptureStdout();
  for (const auto& c : ignored) {
    zelvo::Window window(nullptr, c.label);
    handle_window_event(window, zelvo::WindowEvent{c.kind});
    EXPECT_TRUE(current_backend_child()) << c.label;
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  zelvo::Window main(nullptr, "main");
  testing::internal::CaptureStdout();
  handle_window_event(main, zelvo::WindowEvent{zelvo::WindowEventKind::Destroyed});
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Stopping backend...\n");
  EXPECT_FALSE(current_backend_child());
  // A running child would give 0 and a zombie its pid; -1 with ECHILD means it was already waited
  // for.
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1) << "already reaped";
  EXPECT_EQ(errno, ECHILD);
}

}  // namespace
}  // namespace quorvel::service
