// The process set: exit and restart.
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "../core/app_core.h"
#include "zelvo/sets.h"

namespace zelvo::sets {

CommandSet process() {
  CommandSet set;
  set.name = "process";
  set.handle = [](AppHandle& app, const std::string& command, Invoke& invoke) {
    if (command == "exit") {
      int code = invoke.args().value("code", 0);
      invoke.resolve();
      app.exit(code);
      return;
    }
    if (command == "restart") {
      char self[PATH_MAX];
      // readlink adds no terminator. One byte is held back, so n is at most PATH_MAX - 1 and the
      // '\0' still fits in the array.
      ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
      if (n <= 0) return invoke.reject("cannot find the running program");
      self[n] = '\0';
      std::string path(self);
      // Start the new instance once this one has closed its windows.
      app.run_on_main([app, path] {
        app.exit(0);
        if (fork() == 0) {
          // A session of its own keeps the new instance from being hung up along with the old
          // one's terminal.
          setsid();
          execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
          // Reached only when execl fails; _exit skips the exit handlers and stdio buffers copied
          // from the parent.
          _exit(127);
        }
      });
      invoke.resolve();
      return;
    }
    invoke.reject("Command " + invoke.command() + " not found");
  };
  return set;
}

}  // namespace zelvo::sets
