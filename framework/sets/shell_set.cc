// The shell set: open addresses with the desktop, and run the programs the command scopes admit.
#include <glib-unix.h>
#include <glib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <map>
#include <mutex>

#include "../core/app_core.h"
#include "../core/fs_scope.h"
#include "embedded_scripts.h"
#include "page_calls.h"
#include "shell_open.h"
#include "zelvo/sets.h"

namespace zelvo::sets {

using namespace zelvo::detail;

namespace {

// One running child. stdin_fd is the write end of its input pipe, owned by the table entry and
// closed in on_exit.
struct Child {
  GPid pid;
  int stdin_fd;
};

std::mutex g_children_mutex;
// Guarded by g_children_mutex. An entry lives from spawn until on_exit, and kill_child and
// stdin_write accept no pid that is not in here.
std::map<int, Child> g_children;  // the processes spawned for pages, by pid

// Finds the program a page asks for in two steps: the capability check must admit the command for
// this window and origin, then the page's "program" name is looked up in the scope that the
// admitting entry refers to. The scope pointer is null when the entry names none.
Result<ScopedProgram> scoped_program(AppHandle& app, const Invoke& invoke) {
  Result<const CapabilityEntry*> entry =
      app.context().capability.check(invoke.command(), invoke.window_label(), invoke.is_local());
  if (!entry.ok()) return failure(entry.error());
  const std::vector<ScopedProgram>* scope =
      entry.value()->scope ? app.context().capability.command_scope(*entry.value()->scope) : nullptr;
  Result<std::string> name = invoke.arg<std::string>("program");
  if (!name.ok()) return failure(name.error());
  return find_scoped_program(scope, name.value());
}

Result<ProgramRun> program_run(AppHandle& app, const Invoke& invoke) {
  Result<ScopedProgram> program = scoped_program(app, invoke);
  if (!program.ok()) return failure(program.error());
  ProgramRun run;
  // What runs is the program of the matched scope entry; the name sent by the page only selects
  // it.
  run.program = program->program;
  const Json& args = invoke.args();
  // Absent and null both mean no arguments. Anything else must be a list of strings, or the whole
  // command fails.
  if (args.contains("args") && !args["args"].is_null()) {
    if (!args["args"].is_array())
      return failure(invalid_args_error(invoke.command(), "args", "expected a list"));
    for (const Json& a : args["args"]) {
      if (!a.is_string()) return failure(invalid_args_error(invoke.command(), "args", "expected strings"));
      run.args.push_back(a.get<std::string>());
    }
  }
  if (args.contains("options") && args["options"].is_object()) {
    const Json& options = args["options"];
    // Options are read leniently, unlike args: a cwd or an env value that is not a string is
    // skipped and the run goes ahead without it.
    if (options.contains("cwd") && options["cwd"].is_string()) run.cwd = options["cwd"].get<std::string>();
    if (options.contains("env") && options["env"].is_object()) {
      for (const auto& [key, value] : options["env"].items()) {
        if (value.is_string()) run.env[key] = value.get<std::string>();
      }
    }
  }
  return run;
}

void open(AppHandle& app, Invoke& invoke) {
  Result<std::string> path = invoke.arg<std::string>("path");
  if (!path.ok()) return invoke.reject(path.error());
  // The configuration switch and the address check must both pass. Either refusal gives the same
  // message, so the page cannot tell which one it met.
  if (!app.context().config.shell_open || !shell_open_allowed(path.value())) {
    return invoke.reject("the shell open scope does not allow " + path.value());
  }
  invoke.answer(open_with_system(path.value()));
}

void execute(AppHandle& app, Invoke& invoke) {
  Result<ProgramRun> run = program_run(app, invoke);
  if (!run.ok()) return invoke.reject(run.error());
  // The task captures copies of invoke and run because both are gone from this frame by the time
  // it runs. Scope and arguments were already checked above, so nothing unchecked reaches
  // run_to_end.
  app.spawn([invoke, run = run.value()] { invoke.answer(run_to_end(run)); });
}

// What a GLib source needs to report to the page. Each source owns its own Stream and frees it
// through free_stream when the source is removed, so one must not be shared between sources.
// Holding core by shared_ptr keeps it alive as long as the source.
struct Stream {
  std::shared_ptr<AppCore> core;
  std::string label;
  long long channel;
  // Not owned: it must point to text that outlives the source, as the string literals passed by
  // spawn do.
  const char* kind;
};

// Forwards one chunk of up to 8192 bytes per call and stays installed for the next. When hangup
// and input are signalled together the input is read first, so data left in the pipe still reaches
// the page before the end is seen.
gboolean on_output(gint fd, GIOCondition condition, gpointer data) {
  auto* stream = static_cast<Stream*>(data);
  char buffer[8192];
  ssize_t n = (condition & G_IO_IN) ? read(fd, buffer, sizeof buffer) : 0;
  if (n <= 0) {
    // This callback owns the read end. Returning G_SOURCE_REMOVE afterwards also frees the Stream,
    // so neither may be used again.
    close(fd);
    return G_SOURCE_REMOVE;
  }
  call_page_callback(stream->core, stream->label, stream->channel,
                     {{"event", stream->kind}, {"payload", std::string(buffer, std::size_t(n))}});
  return G_SOURCE_CONTINUE;
}

void free_stream(gpointer data) { delete static_cast<Stream*>(data); }

void on_exit(GPid pid, gint status, gpointer data) {
  auto* stream = static_cast<Stream*>(data);
  {
    std::lock_guard lock(g_children_mutex);
    auto it = g_children.find(pid);
    if (it != g_children.end()) {
      // Once the entry is erased, later kill and stdin_write commands for this pid are rejected.
      // The descriptor is closed first, as the entry holds its only record.
      if (it->second.stdin_fd >= 0) close(it->second.stdin_fd);
      g_children.erase(it);
    }
  }
  Json payload = WIFEXITED(status)
                     ? Json{{"code", WEXITSTATUS(status)}, {"signal", nullptr}}
                     : Json{{"code", nullptr}, {"signal", WIFSIGNALED(status) ? WTERMSIG(status) : 0}};
  call_page_callback(stream->core, stream->label, stream->channel,
                     {{"event", "Terminated"}, {"payload", payload}});
  g_spawn_close_pid(pid);
}

// Starts a child with three pipes and answers with its pid at once; output and exit follow as
// events on the page's "onEvent" callback. All arguments are checked before the launch, so a
// rejected command leaves no process behind.
void spawn(AppHandle& app, Invoke& invoke) {
  Result<ProgramRun> run = program_run(app, invoke);
  if (!run.ok()) return invoke.reject(run.error());
  Result<long long> channel = invoke.arg<long long>("onEvent");
  if (!channel.ok()) return invoke.reject(channel.error());
  std::vector<char*> argv;
  argv.push_back(run->program.data());
  for (std::string& a : run->args) argv.push_back(a.data());
  argv.push_back(nullptr);
  gchar** envp = g_get_environ();
  for (const auto& [key, value] : run->env) envp = g_environ_setenv(envp, key.c_str(), value.c_str(), TRUE);
  GPid pid = 0;
  int in = -1, out = -1, err = -1;
  GError* error = nullptr;
  // G_SPAWN_DO_NOT_REAP_CHILD leaves the child for the watch added below; without it GLib would
  // reap the child itself and on_exit could not learn the status.
  gboolean ok = g_spawn_async_with_pipes(run->cwd ? run->cwd->c_str() : nullptr, argv.data(), envp,
                                         GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD),
                                         nullptr, nullptr, &pid, &in, &out, &err, &error);
  g_strfreev(envp);
  if (!ok) {
    std::string message = error ? error->message : "unknown error";
    if (error) g_error_free(error);
    return invoke.reject("failed to spawn " + run->program + ": " + message);
  }
  std::shared_ptr<AppCore> core = app.core();
  {
    std::lock_guard lock(g_children_mutex);
    // Entered before the exit watch is added: on_exit erases the entry, and one stored after that
    // would never be removed.
    g_children[pid] = Child{pid, in};
  }
  g_unix_fd_add_full(G_PRIORITY_DEFAULT, out, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), on_output,
                     new Stream{core, invoke.window_label(), channel.value(), "Stdout"}, free_stream);
  g_unix_fd_add_full(G_PRIORITY_DEFAULT, err, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), on_output,
                     new Stream{core, invoke.window_label(), channel.value(), "Stderr"}, free_stream);
  g_child_watch_add_full(G_PRIORITY_DEFAULT, pid, on_exit,
                         new Stream{core, invoke.window_label(), channel.value(), "Terminated"}, free_stream);
  invoke.resolve(pid);
}

// Only sends the signal. The entry stays until on_exit removes it, and that is also where the page
// hears of the end, as signal 9 if the kill was what ended it.
void kill_child(Invoke& invoke) {
  Result<int> pid = invoke.arg<int>("pid");
  if (!pid.ok()) return invoke.reject(pid.error());
  std::lock_guard lock(g_children_mutex);
  // Only processes that this set started may be signalled.
  if (!g_children.count(pid.value()))
    return invoke.reject("no child process with pid " + std::to_string(pid.value()));
  ::kill(pid.value(), SIGKILL);
  invoke.resolve();
}

// Writes everything to a child's pipe. A child that closed its standard input must not end this
// process with SIGPIPE: the signal is held back for the write and a pending one is taken away.
bool write_all(int fd, const std::string& bytes) {
  sigset_t pipe_only, previous;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  sigset_t pending;
  sigpending(&pending);
  // Noted before blocking, because a SIGPIPE that was already pending belongs to someone else and
  // must not be taken away below.
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
  pthread_sigmask(SIG_BLOCK, &pipe_only, &previous);
  bool ok = true;
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    // A write may take only part of the bytes: after 4096 of 10000, the next turn sends the
    // remaining 5904 from offset 4096.
    done += std::size_t(n);
  }
  if (!ok && errno == EPIPE && !was_pending) {
    const timespec now{0, 0};
    // The zero timeout makes this a poll that ends when no SIGPIPE is left. It must come before
    // the mask is restored, or the pending signal would be delivered at that moment.
    while (sigtimedwait(&pipe_only, nullptr, &now) == SIGPIPE) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return ok;
}

void stdin_write(Invoke& invoke) {
  Result<int> pid = invoke.arg<int>("pid");
  if (!pid.ok()) return invoke.reject(pid.error());
  // A missing key becomes null and so ends in the same rejection as a value that is neither string
  // nor list.
  const Json& buffer = invoke.args().contains("buffer") ? invoke.args()["buffer"] : Json();
  std::string bytes;
  if (buffer.is_string()) {
    bytes = buffer.get<std::string>();
  } else if (buffer.is_array()) {
    for (const Json& b : buffer) {
      if (!b.is_number_integer())
        return invoke.reject(invalid_args_error(invoke.command(), "buffer", "expected bytes"));
      // Only the low eight bits are kept: 255 stays 255, 300 becomes 44 and -1 becomes 255.
      bytes += char(b.get<int>() & 0xFF);
    }
  } else {
    return invoke.reject(invalid_args_error(invoke.command(), "buffer",
                                            "command " + invoke.command() + " missing required key buffer"));
  }
  // Held through the write, so on_exit cannot close the descriptor halfway and let its number be
  // reused for another file.
  std::lock_guard lock(g_children_mutex);
  auto it = g_children.find(pid.value());
  if (it == g_children.end() || it->second.stdin_fd < 0) {
    return invoke.reject("no child process with pid " + std::to_string(pid.value()));
  }
  if (!write_all(it->second.stdin_fd, bytes)) {
    return invoke.reject("failed to write to the child's standard input");
  }
  invoke.resolve();
}

}  // namespace

CommandSet shell() {
  CommandSet set;
  set.name = "shell";
  set.page_script = std::string(scripts::kShellLinks);
  // Only execute leaves its answer to a task started with app.spawn; the other branches answer
  // before the handler returns.
  set.handle = [](AppHandle& app, const std::string& command, Invoke& invoke) {
    if (command == "open") return open(app, invoke);
    if (command == "execute") return execute(app, invoke);
    if (command == "spawn") return spawn(app, invoke);
    if (command == "kill") return kill_child(invoke);
    if (command == "stdin_write") return stdin_write(invoke);
    invoke.reject("Command " + invoke.command() + " not found");
  };
  return set;
}

}  // namespace zelvo::sets
