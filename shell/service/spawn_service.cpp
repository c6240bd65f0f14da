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

constexpr const char* kReadyFdVariable = "QUORVEL_READY_FD=";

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
                            char* const argv[], char* const envp[], int report_fd, int ready_fd) {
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
  if (ready_fd >= 0) ::fcntl(ready_fd, F_SETFD, 0);  // the one descriptor the program keeps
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

// The shell's environment with PORT set to the resolved port and the ready notice's descriptor named.
std::vector<std::string> child_environment(std::uint16_t port, int ready_fd) {
  std::vector<std::string> env;
  const std::size_t ready_length = std::strlen(kReadyFdVariable);
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, "PORT=", 5) == 0 || std::strncmp(*entry, kReadyFdVariable, ready_length) == 0) {
      continue;
    }
    env.emplace_back(*entry);
  }
  env.push_back("PORT=" + std::to_string(port));
  if (ready_fd >= 0) env.push_back(kReadyFdVariable + std::to_string(ready_fd));
  return env;
}

}  // namespace

std::variant<SpawnedService, std::string> spawn_service(const std::string& program, const std::string& dir,
                                                        std::uint16_t port) {
  // Without a notice the wait still works, pause by pause.
  int ready_fds[2] = {-1, -1};
  if (::pipe2(ready_fds, O_CLOEXEC) != 0) ready_fds[0] = ready_fds[1] = -1;
  ReadyNotice ready(ready_fds[0]);
  struct WriteEnd {
    int fd;
    ~WriteEnd() {
      if (fd >= 0) ::close(fd);
    }
  } ready_write{ready_fds[1]};

  // Everything the child needs is made before the fork: it may not allocate.
  std::vector<std::string> env = child_environment(port, ready_write.fd);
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
    run_child(shell, shell_mask, program.c_str(), dir.c_str(), argv, envp.data(), report.write_end(),
              ready_write.fd);
  const int fork_error = errno;
  ::pthread_sigmask(SIG_SETMASK, &shell_mask, nullptr);
  if (pid < 0) return describe(fork_error);

  report.close_write();
  ::close(ready_write.fd);  // the child's copy alone is left: its end comes when the child's does
  ready_write.fd = -1;
  if (int error = report.read_failure(); error != 0) {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return describe(error);
  }
  return SpawnedService{pid, std::move(ready)};
}

}  // namespace quorvel::service
