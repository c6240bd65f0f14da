/*
 * Answers whether a command may run for a given window and page, and looks up the scopes that go
 * with it. Capability::check walks the entries of a command in order and returns the first that
 * fits both page and window label. The pointers handed out lead into the Capability itself, so
 * they hold only while it lives and its maps stay unchanged.
 */
#include "zelvo/capability.h"

namespace zelvo {

bool label_matches(std::string_view pattern, std::string_view label) {
  // Iterative glob with backtracking to the last '*'.
  std::size_t p = 0, l = 0, star = std::string_view::npos, mark = 0;
  while (l < label.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == label[l])) {
      ++p;
      ++l;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = l;
    } else if (star != std::string_view::npos) {
      // Lets the last star take one more character and retries the pattern behind it: "*b" on "ab"
      // first fails at "a", then matches with l = 1.
      p = star + 1;
      l = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

Result<const CapabilityEntry*> Capability::check(std::string_view command, std::string_view window_label,
                                                 bool local_page) const {
  auto it = commands.find(command);
  if (it == commands.end()) {
    return failure(std::string(command) + " not allowed. Command not found in the capability");
  }
  for (const CapabilityEntry& entry : it->second) {
    // Only this entry is passed over; a later one may still admit a remote page.
    if (entry.local_only && !local_page) continue;
    for (const std::string& pattern : entry.windows) {
      if (label_matches(pattern, window_label)) return &entry;
    }
  }
  if (!local_page) {
    return failure(std::string(command) + " not allowed on remote pages");
  }
  return failure(std::string(command) + " not allowed on window \"" + std::string(window_label) + "\"");
}

const GlobalScope* Capability::global_scope(std::string_view set) const {
  auto it = global_scopes.find(set);
  return it == global_scopes.end() ? nullptr : &it->second;
}

const std::vector<ScopedProgram>* Capability::command_scope(int id) const {
  auto it = command_scopes.find(id);
  return it == command_scopes.end() ? nullptr : &it->second;
}

}  // namespace zelvo
