// Running programs for the shell set: by argument vector, never through a shell.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "zelvo/context.h"
#include "zelvo/json.h"
#include "zelvo/result.h"

namespace zelvo::detail {

// Opens an address with the desktop's handler (xdg-open), without waiting for it.
Status open_with_system(const std::string& target);

struct ProgramRun {
  std::string program;
  std::vector<std::string> args;
  std::optional<std::string> cwd;
  std::map<std::string, std::string> env;  // added to the inherited environment
};

// Runs to the end and collects {code, signal, stdout, stderr}. Blocks; call it on a worker.
Result<Json> run_to_end(const ProgramRun& run);

}  // namespace zelvo::detail
