// The resolved capability: which framework commands a page may call, from which windows, and the scopes
// that narrow the shell and file-system commands.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zelvo/result.h"

namespace zelvo {

struct CapabilityEntry {
  bool local_only = true;                 // the call must come from a page of our own scheme
  std::vector<std::string> windows{"*"};  // glob patterns over window labels
  std::vector<std::string> webviews;      // glob patterns over web view labels (unused when empty)
  std::optional<int> scope;               // command scope id
};

// One program a shell command scope admits.
struct ScopedProgram {
  std::string name;     // what the page asks for
  std::string program;  // what runs (found on PATH)
  bool any_args = true;
};

struct GlobalScope {
  std::vector<std::string> allow;  // path patterns; "$HOME" expands, "**" is any depth
  std::vector<std::string> deny;
};

struct Capability {
  std::map<std::string, std::vector<CapabilityEntry>, std::less<>> commands;  // "plugin:<set>|<command>"
  std::map<int, std::vector<ScopedProgram>> command_scopes;
  std::map<std::string, GlobalScope, std::less<>> global_scopes;  // by set name, e.g. "fs"

  // The entry that allows `command` for the window label and origin, else an error text naming why.
  Result<const CapabilityEntry*> check(std::string_view command, std::string_view window_label,
                                       bool local_page) const;

  const GlobalScope* global_scope(std::string_view set) const;
  const std::vector<ScopedProgram>* command_scope(int id) const;
};

// Glob match over labels: "*" any run of characters, "?" one character.
bool label_matches(std::string_view pattern, std::string_view label);

}  // namespace zelvo
