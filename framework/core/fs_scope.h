// The file-system scope: path patterns with "$HOME" and "**", checked on the normalised path with its
// symbolic links resolved, so neither ".." nor a link can lead out of the allowed folders.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zelvo/capability.h"
#include "zelvo/result.h"

namespace zelvo::detail {

// Lexical normalisation of an absolute path: collapses "//", "." and ".." (never above "/").
std::optional<std::string> normalize_absolute(std::string_view path);

// The normalised path with every symbolic link of its existing part resolved; the part that does not
// exist yet is appended as it is. Nothing for relative paths.
std::optional<std::string> resolve_path(std::string_view path);

// Glob over paths: "*" and "?" within one segment, "**" for any number of segments (also none).
bool path_matches(std::string_view pattern, std::string_view path);

class FsScope {
 public:
  FsScope(const GlobalScope& scope, std::string home);
  // The resolved path when it is allowed, else "forbidden path: <path>".
  Result<std::string> check(std::string_view path) const;

 private:
  std::vector<std::string> allow_;
  std::vector<std::string> deny_;
};

// The home directory ($HOME, else the password database).
std::string home_directory();

// The program a shell command scope admits under `name`, else an error naming it.
Result<ScopedProgram> find_scoped_program(const std::vector<ScopedProgram>* scope, std::string_view name);

}  // namespace zelvo::detail
