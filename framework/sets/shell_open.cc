/*
 * Starts programs through GLib from an argument vector, in two ways. One launches the desktop's
 * opener and returns at once, so success means only that it started. The other waits for the
 * program and turns its output and wait status into JSON. In both, the pointer arrays borrow from
 * strings that the calling function keeps alive.
 */
#include "shell_open.h"

#include <glib.h>
#include <sys/wait.h>

namespace zelvo::detail {

namespace {

// The pointers refer to the given strings; keep them alive while argv is used.
std::vector<char*> argv_of(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  // The loop variable must stay a reference: pointers into a per-turn copy would dangle.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

std::vector<std::string> environment_with(const std::map<std::string, std::string>& extra) {
  std::vector<std::string> out;
  gchar** env = g_get_environ();
  // g_environ_setenv takes over the array and may move it, so its result has to replace env. A key
  // that is already set is overwritten.
  for (const auto& [key, value] : extra) env = g_environ_setenv(env, key.c_str(), value.c_str(), TRUE);
  for (gchar** e = env; *e; ++e) out.emplace_back(*e);
  g_strfreev(env);
  return out;
}

}  // namespace

Status open_with_system(const std::string& target) {
  // argv points into these strings, so they must outlive the spawn.
  const std::string program = "xdg-open";
  const std::vector<std::string> args{target};
  std::vector<char*> argv = argv_of(program, args);
  GError* error = nullptr;
  gboolean ok = g_spawn_async(nullptr, argv.data(), nullptr,
                              GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL), nullptr, nullptr,
                              nullptr, &error);
  if (!ok) {
    std::string message = error ? error->message : "unknown error";
    if (error) g_error_free(error);
    return failure("failed to open " + target + ": " + message);
  }
  return success();
}

Result<Json> run_to_end(const ProgramRun& run) {
  std::vector<char*> argv = argv_of(run.program, run.args);
  // envp points into these strings, so the vector must not change or go away before the spawn
  // returns.
  std::vector<std::string> env_strings = environment_with(run.env);
  std::vector<char*> envp;
  for (std::string& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);
  gchar* out = nullptr;
  gchar* err = nullptr;
  gint status = 0;
  GError* error = nullptr;
  gboolean ok = g_spawn_sync(run.cwd ? run.cwd->c_str() : nullptr, argv.data(), envp.data(),
                             G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out, &err, &status, &error);
  if (!ok) {
    std::string message = error ? error->message : "unknown error";
    if (error) g_error_free(error);
    return failure("failed to run " + run.program + ": " + message);
  }
  Json result = {{"stdout", out ? out : ""}, {"stderr", err ? err : ""}};
  g_free(out);
  g_free(err);
  if (WIFEXITED(status)) {
    // The status is in wait form, not a plain exit code: a program that exits with 3 gives code 3
    // and signal null, one ended by SIGKILL gives code null and signal 9.
    result["code"] = WEXITSTATUS(status);
    result["signal"] = nullptr;
  } else if (WIFSIGNALED(status)) {
    result["code"] = nullptr;
    result["signal"] = WTERMSIG(status);
  }
  return result;
}

}  // namespace zelvo::detail
