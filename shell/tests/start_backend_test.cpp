// The supervisor against small fake services in a temporary folder.
#include "service/start_backend.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "service/backend_process.h"
#include "service/ready_notice.h"
#include "support/loopback.h"

namespace quorvel::service {
namespace {

namespace fs = std::filesystem;

// Leaves the port it was given in seen-port, written relative to its working directory, so a test
// can check both the environment and the folder it was started in.
constexpr const char* kListens =
    "require('net').createServer(() => {}).listen(Number(process.env.PORT), '127.0.0.1');\n"
    "require('fs').writeFileSync('seen-port', String(process.env.PORT));\n";
// Listens, then tells the shell through the ready notice it was handed.
constexpr const char* kListensAndTells =
    "require('net').createServer(() => {}).listen(Number(process.env.PORT), '127.0.0.1', () => {\n"
    "  const fs = require('fs'), fd = Number(process.env.QUORVEL_READY_FD);\n"
    "  fs.writeSync(fd, '\\n');\n"
    "  fs.closeSync(fd);\n"
    "});\n";
// The timer keeps Node's event loop alive, so the process runs on without ever opening the port.
constexpr const char* kNeverListens = "setInterval(() => {}, 1000);\n";
// Node cannot parse this and exits without running anything.
constexpr const char* kSyntaxError = "this is not javascript (\n";

// Signal 0 delivers nothing and only checks that the pid exists. A zombie still exists, so false
// means the process has ended and has also been reaped.
bool process_exists(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

// Gives each test its own folder, working directory, free port and short wait. The started child
// lives in a process-wide slot, not in the fixture, so TearDown must empty that slot before the
// next test begins.
class StartBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pid and the test name keep test processes running side by side out of each other's
    // folders.
    root_ = fs::path(testing::TempDir()) / ("supervisor-" + std::to_string(::getpid()) + "-" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "bin");
    previous_cwd_ = fs::current_path();
    // The candidate backend/services/native-backend is relative, so it is looked up from here.
    fs::current_path(root_);
    port_ = testing_support::free_loopback_port();
    ::setenv("PORT", std::to_string(port_).c_str(), 1);
    // No file is created at this path; the tests only depend on the folder it names.
    options_.executable_path = (root_ / "bin" / "quorvel").string();
    // Four attempts with 50 ms pauses let a failing start give up after about 200 ms.
    options_.attempts = 4;
    options_.pause = std::chrono::milliseconds(50);
  }
  // The child is stopped before its folder is deleted, and the working directory is restored first
  // so that the process does not sit in a removed folder. The capture only swallows the line that
  // stopping prints.
  void TearDown() override {
    testing::internal::CaptureStdout();
    stop_backend_child();
    testing::internal::GetCapturedStdout();
    fs::current_path(previous_cwd_);
    fs::remove_all(root_);
    ::unsetenv("PORT");
  }

  fs::path service_dir() const { return root_ / "backend/services/native-backend"; }
  void write_service(const char* source) {
    fs::create_directories(service_dir() / "src");
    std::ofstream(service_dir() / "src/index.js") << source;
  }

  // Runs start_backend and keeps what it printed.
  BackendError run(const StartBackendOptions& options) {
    testing::internal::CaptureStdout();
    BackendError error = start_backend(options);
    out_ = testing::internal::GetCapturedStdout();
    return error;
  }

  fs::path root_;
  fs::path previous_cwd_;
  std::uint16_t port_ = 0;
  StartBackendOptions options_;
  // Output of the latest run only; each run overwrites it.
  std::string out_;
};

TEST_F(StartBackendTest, StartsTheServiceFromTheWorkingDirectoryCandidateAndStopsItWithMain) {
  write_service(kListens);
  ::setenv("PORT", ("+0" + std::to_string(port_)).c_str(), 1);  // the child gets the resolved number
  // Up to 60 pauses of 50 ms, about 3 s, for Node to start up and listen.
  options_.attempts = 60;

  EXPECT_EQ(run(options_), std::nullopt);
  const std::string port = std::to_string(port_);
  EXPECT_EQ(out_, "Starting native backend on port " + port + "...\n" +
                      "Using backend at: backend/services/native-backend\n"
                      "Using system Node.js\n"
                      "Waiting for backend to be ready...\n"
                      "Backend ready on port " +
                      port + "\n");

  std::optional<BackendChild> child = current_backend_child();
  ASSERT_TRUE(child);
  // The /proc link holds a path with symlinks resolved, so the expected folder has to be made
  // canonical too.
  EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(child->pid) + "/cwd"), fs::canonical(service_dir()));
  std::string seen;
  std::ifstream(service_dir() / "seen-port") >> seen;
  // The service writes PORT back as the text it received. With port 40123 the shell's variable was
  // "+040123" and the file must hold "40123", so the child was given the parsed number.
  EXPECT_EQ(seen, port);

  testing::internal::CaptureStdout();
  stop_backend_child();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Stopping backend...\n");
  EXPECT_FALSE(process_exists(child->pid)) << "killed and reaped, not a zombie";
  EXPECT_FALSE(current_backend_child());

  // A second stop finds the slot empty and prints nothing.
  testing::internal::CaptureStdout();
  stop_backend_child();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// The listener holds the port before the start, so the first check finds it answering and no child
// is spawned, although a service folder is present.
TEST_F(StartBackendTest, AServiceAlreadyListeningIsLeftAlone) {
  testing_support::LoopbackListener running(port_);
  ASSERT_TRUE(running.ok());
  write_service(kListens);

  EXPECT_EQ(run(options_), std::nullopt);
  EXPECT_EQ(out_, "Backend already running on port " + std::to_string(port_) + "\n");
  EXPECT_FALSE(current_backend_child());
}

TEST_F(StartBackendTest, NoServiceFolderIsReported) {
  EXPECT_EQ(run(options_), "Backend not found. Please ensure native-backend is installed.");
  fs::create_directories(service_dir());  // a folder without src/index.js does not count
  EXPECT_EQ(run(options_), "Backend not found. Please ensure native-backend is installed.");
  EXPECT_FALSE(current_backend_child());
}

TEST_F(StartBackendTest, ACandidateBesideTheExecutableAndABundledRuntimeAreUsedAsJoined) {
  fs::create_directories(root_ / "Resources/native-backend/src");
  std::ofstream(root_ / "Resources/native-backend/src/index.js") << kListens;
  fs::create_directories(root_ / "Resources/node/bin");
  // Relies on a Node.js installed at /usr/bin/node; elsewhere the link would dangle.
  fs::create_symlink("/usr/bin/node", root_ / "Resources/node/bin/node");
  options_.attempts = 60;

  EXPECT_EQ(run(options_), std::nullopt) << out_;
  // The expected paths keep the "/../" step: they are printed as joined, not normalised.
  const std::string bin = (root_ / "bin").string();
  EXPECT_NE(out_.find("Using backend at: " + bin + "/../Resources/native-backend\n"), std::string::npos)
      << out_;
  EXPECT_NE(out_.find("Using bundled Node.js: " + bin + "/../Resources/node/bin/node\n"), std::string::npos)
      << out_;
}

TEST_F(StartBackendTest, AMissingRuntimeIsReportedAndNothingIsStored) {
  write_service(kListens);
  // Copied into a string because the setenv below may invalidate the pointer getenv returned.
  const std::string path = std::getenv("PATH");
  ::setenv("PATH", (root_ / "bin").c_str(), 1);
  // PATH now names only the empty bin folder, so looking up node fails with ENOENT, the "os error
  // 2" in the message.
  BackendError error = run(options_);
  ::setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(error, "Failed to start backend via node: No such file or directory (os error 2)");
  EXPECT_FALSE(current_backend_child());
}

TEST_F(StartBackendTest, AServiceThatDiesAtOnceKeepsItsHandleUntilMainIsDestroyed) {
  write_service(kSyntaxError);
  EXPECT_EQ(run(options_),
            "Backend failed to start on port " + std::to_string(port_) + ". Check logs for details.");
  // The child has ended by itself, yet its handle stays in the slot. Stopping still prints its
  // line and reaps the process, which is why it no longer exists afterwards.
  std::optional<BackendChild> child = current_backend_child();
  ASSERT_TRUE(child);
  testing::internal::CaptureStdout();
  stop_backend_child();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Stopping backend...\n");
  EXPECT_FALSE(process_exists(child->pid));
}

// Listening on port 0 makes the kernel pick some other port, so the service runs but port 0 itself
// never answers. The failed wait leaves the child in the slot.
TEST_F(StartBackendTest, PortZeroNeverAnswers) {
  write_service(kListens);
  ::setenv("PORT", "0", 1);
  EXPECT_EQ(run(options_), "Backend failed to start on port 0. Check logs for details.");
  ASSERT_TRUE(current_backend_child());
}

TEST_F(StartBackendTest, ASecondStartReplacesTheHandleWithoutStoppingTheFirstChild) {
  write_service(kNeverListens);
  run(options_);
  std::optional<BackendChild> first = current_backend_child();
  run(options_);
  std::optional<BackendChild> second = current_backend_child();
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->pid, second->pid);
  // The slot now holds only the second child, which TearDown stops. The first is out of its reach,
  // so the test kills and reaps it itself.
  EXPECT_TRUE(process_exists(first->pid));
  ::kill(first->pid, SIGKILL);
  ::waitpid(first->pid, nullptr, 0);
}

TEST_F(StartBackendTest, AWaitToldToStopEndsAtOnceAndLeavesTheChildToStop) {
  write_service(kNeverListens);
  int pauses = 0;
  options_.attempts = 60;
  // Returning false ends the wait: the first call gives 1 < 2 and goes on, the second gives 2 < 2
  // and stops. Being told to stop is no error, so the result is empty, but no ready line is
  // printed either.
  options_.pause_between_attempts = [&](std::chrono::milliseconds, int) { return ++pauses < 2; };

  EXPECT_EQ(run(options_), std::nullopt);
  EXPECT_EQ(pauses, 2);
  EXPECT_TRUE(out_.ends_with("Waiting for backend to be ready...\n")) << out_;
  std::optional<BackendChild> child = current_backend_child();
  ASSERT_TRUE(child);
  testing::internal::CaptureStdout();
  stop_backend_child();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Stopping backend...\n");
  EXPECT_FALSE(process_exists(child->pid));
}

// The pauses are an hour long here: a pause that the notice does not end makes the case run into its
// time-out. A notice that comes ends the pause it falls in; later pauses watch nothing.
TEST_F(StartBackendTest, APauseEndsWhenTheChildSaysItHoldsThePortOrEnds) {
  struct Case {
    const char* source;
    int attempts;
    BackendError result;
    std::vector<bool> watched;  // per pause: whether it was handed a descriptor to watch
  };
  const std::string failed =
      "Backend failed to start on port " + std::to_string(port_) + ". Check logs for details.";
  // In the first row the notice ends the only pause and the next check succeeds. In the second all
  // three attempts fail, with one pause for each.
  const Case cases[] = {
      {kListensAndTells, 2, std::nullopt, {true}},
      // Its end is its notice: the pause it falls in ends, and the later ones watch nothing.
      {kSyntaxError, 3, failed, {true, false, false}},
  };
  for (const Case& c : cases) {
    write_service(c.source);
    std::vector<bool> watched;
    options_.pause = std::chrono::hours(1);
    options_.attempts = c.attempts;
    options_.pause_between_attempts = [&](std::chrono::milliseconds pause, int wake_fd) {
      watched.push_back(wake_fd >= 0);
      // Without a descriptor nothing could cut the hour short, so such a pause is skipped by
      // returning true at once.
      return wake_fd < 0 || pause_or_wake(pause, wake_fd);
    };
    EXPECT_EQ(run(options_), c.result) << c.source << out_;
    EXPECT_EQ(watched, c.watched) << c.source;
    testing::internal::CaptureStdout();
    // Frees the port and the slot; otherwise the next row would find the first row's service
    // already running.
    stop_backend_child();
    testing::internal::GetCapturedStdout();
  }
}

// A shell killed with SIGKILL takes its service child with it. The test adopts the orphan (subreaper), so
// it can see how the child ended.
TEST_F(StartBackendTest, TheChildDiesWithTheShellEvenOnSigkill) {
  write_service(kNeverListens);
  options_.attempts = 1;
  // Without this the orphan would go to another reaper, and waitpid on it would fail with ECHILD.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t shell = ::fork();
  // The forked copy plays the shell: it starts the service, sends its pid through the pipe and
  // sleeps until killed. It leaves only through _exit, so it never runs the test framework's or
  // the fixture's clean-up.
  if (shell == 0) {
    start_backend(options_);
    pid_t child = current_backend_child() ? current_backend_child()->pid : -1;
    if (::write(pipe_fds[1], &child, sizeof child) != sizeof child) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  pid_t child = -1;
  // Blocks until the forked shell has finished its one attempt, so the child is known before the
  // shell is killed.
  ASSERT_EQ(::read(pipe_fds[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
  ::close(pipe_fds[0]);
  ASSERT_GT(child, 0);
  ASSERT_TRUE(process_exists(child));

  ::kill(shell, SIGKILL);
  ::waitpid(shell, nullptr, 0);
  int status = 0;
  pid_t reaped = 0;
  // At most 300 polls 20 ms apart, about 6 s.
  for (int i = 0; i < 300 && reaped == 0; ++i) {  // a generous wait; it normally ends at once
    reaped = ::waitpid(child, &status, WNOHANG);
    if (reaped == 0) ::usleep(20 * 1000);
  }
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  // Must come before the assertion, which leaves the test on failure and would let the child run
  // on.
  if (reaped == 0) ::kill(child, SIGKILL);
  ASSERT_EQ(reaped, child) << "the service child outlived the shell";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

// The full wait, once: 60 attempts 500 ms apart, then the error; the child keeps running.
TEST_F(StartBackendTest, AServiceThatNeverListensIsGivenSixtyAttempts) {
  write_service(kNeverListens);
  // Attempts and pause keep their defaults, unlike the fixture's options, so this test takes about
  // half a minute.
  StartBackendOptions defaults;
  defaults.executable_path = options_.executable_path;
  EXPECT_EQ(run(defaults),
            "Backend failed to start on port " + std::to_string(port_) + ". Check logs for details.");
  std::optional<BackendChild> child = current_backend_child();
  ASSERT_TRUE(child);
  EXPECT_TRUE(process_exists(child->pid));
}

}  // namespace
}  // namespace quorvel::service
