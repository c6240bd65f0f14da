#include "service/spawn_service.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

extern char** environ;

namespace quorvel::service {
namespace {

// Both ends of a pipe that is closed on exec: the child reports a failure to start through it.
class ExecReportPipe {
 public:
  ExecReportPipe() { ok_ = ::pipe2(fds_, O_CLOEXEC) == 0; }
  ~ExecReportPipe() {
    close_write();
    if (fds_[0] >= 0) ::close(fds_[0]);
  }
  ExecReportPipe(const ExecReportPipe&) = delete;
  ExecReportPipe& operator=(const ExecReportPipe&) = delete;

  bool ok() const { return ok_; }
  int write_end() const { return fds_[1]; }
  void close_write() {
    if (fds_[1] >= 0) ::close(fds_[1]);
    fds_[1] = -1;
  }
  // The errno the child sent, or 0 when it closed the pipe by running the program.
  int read_failure() const {
    int error = 0;
    ssize_t n;
    do {
      n = ::read(fds_[0], &error, sizeof error);
    } while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(sizeof error) ? error : 0;
  }

 private:
  int fds_[2] = {-1, -1};
  bool ok_ = false;
};

std::string describe(int error) {
  return std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")";
}

// Runs in the forked child: only async-signal-safe calls until the program replaces it.
[[noreturn]] void run_child(pid_t shell, const sigset_t& shell_mask, const char* program, const char* dir,
                            char* const argv[], char* const envp[], int report_fd) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != shell) ::_exit(127);  // the shell died before the line above took effect
  // The shell's handlers must not run here; signals ignored by the shell stay ignored, as across exec.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  for (int signo = 1; signo < NSIG; ++signo) {
    struct sigaction current {};
    if (::sigaction(signo, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
      ::sigaction(signo, &default_action, nullptr);
    }
  }
  ::pthread_sigmask(SIG_SETMASK, &shell_mask, nullptr);
  if (::chdir(dir) == 0) {
    if (std::strchr(program, '/') != nullptr) {
      ::execve(program, argv, envp);
    } else {
      ::execvpe(program, argv, envp);
    }
  }
  int error = errno;
  ssize_t ignored = ::write(report_fd, &error, sizeof error);
  (void)ignored;
  ::_exit(127);
}

// The shell's environment with PORT set to the resolved port.
std::vector<std::string> child_environment(std::uint16_t port) {
  std::vector<std::string> env;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, "PORT=", 5) != 0) env.emplace_back(*entry);
  }
  env.push_back("PORT=" + std::to_string(port));
  return env;
}

}  // namespace

std::variant<pid_t, std::string> spawn_service(const std::string& program, const std::string& dir,
                                               std::uint16_t port) {
  // Everything the child needs is made before the fork: it may not allocate.
  std::vector<std::string> env = child_environment(port);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string arg0 = program;
  std::string arg1 = "src/index.js";
  char* argv[] = {arg0.data(), arg1.data(), nullptr};

  ExecReportPipe report;
  if (!report.ok()) return describe(errno);
  const pid_t shell = ::getpid();
  // No signal may reach the child before it has dropped the shell's handlers.
  sigset_t all, shell_mask;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &shell_mask);
  const pid_t pid = ::fork();
  if (pid == 0)
    run_child(shell, shell_mask, program.c_str(), dir.c_str(), argv, envp.data(), report.write_end());
  const int fork_error = errno;
  ::pthread_sigmask(SIG_SETMASK, &shell_mask, nullptr);
  if (pid < 0) return describe(fork_error);

  report.close_write();
  if (int error = report.read_failure(); error != 0) {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return describe(error);
  }
  return pid;
}

}  // namespace quorvel::service
