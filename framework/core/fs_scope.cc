/*
 * Decides whether a path lies within a scope of allow and deny patterns. The FsScope constructor
 * expands "$HOME" and resolves links in the patterns; check resolves the given path in the same
 * way and matches the two segment by segment. Both sides must go through resolve_path, or a
 * pattern naming a link would never match what lies behind it. The segment lists are views, so the
 * string they were split from has to outlive them.
 */
#include "fs_scope.h"

#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>

namespace zelvo::detail {

namespace {

std::vector<std::string_view> split_segments(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && path[i] == '/') ++i;
    std::size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    if (j > i) out.push_back(path.substr(i, j - i));
    i = j;
  }
  return out;
}

// Starts at segment `from` and puts "/" before each one, so the result can be appended to another
// path. With no segments left it gives "/", which callers must avoid when they want an empty rest.
std::string join_segments(const std::vector<std::string_view>& segments, std::size_t from = 0) {
  std::string out;
  for (std::size_t i = from; i < segments.size(); ++i) {
    out += '/';
    out += segments[i];
  }
  return out.empty() ? "/" : out;
}

bool segment_matches(std::string_view pattern, std::string_view segment) {
  return label_matches(pattern, segment);
}

// Matches pattern segments from p against path segments from s; both must run out together.
// Segments are never empty, so "*" always stands for one real segment.
bool match_from(const std::vector<std::string_view>& pat, std::size_t p,
                const std::vector<std::string_view>& path, std::size_t s) {
  if (p == pat.size()) return s == path.size();
  if (pat[p] == "**") {
    for (std::size_t k = s; k <= path.size(); ++k) {
      if (match_from(pat, p + 1, path, k)) return true;
    }
    return false;
  }
  if (s == path.size()) return false;
  return segment_matches(pat[p], path[s]) && match_from(pat, p + 1, path, s + 1);
}

std::string expand_home(std::string pattern, const std::string& home) {
  constexpr std::string_view kHome = "$HOME";
  // "$HOME" is expanded only at the start. A home of "/" gives "//x" for "$HOME/x", and
  // split_segments later skips the doubled slash.
  if (pattern.compare(0, kHome.size(), kHome) == 0) pattern = home + pattern.substr(kHome.size());
  return pattern;
}

bool is_literal(std::string_view segment) { return segment.find_first_of("*?[") == std::string_view::npos; }

// The pattern with the links of its literal leading folders resolved, as the checked paths are: when
// $HOME/Quorvel is itself a link, "$HOME/Quorvel/**" admits what lies in the folder it leads to.
std::string resolve_literal_prefix(const std::string& pattern) {
  std::vector<std::string_view> segments = split_segments(pattern);
  std::size_t literal = 0;
  while (literal < segments.size() && is_literal(segments[literal])) ++literal;
  // Without a literal folder there is nothing to resolve, and a relative pattern must not gain a
  // leading "/" from join_segments.
  if (literal == 0 || pattern.empty() || pattern[0] != '/') return pattern;
  std::vector<std::string_view> head(segments.begin(), segments.begin() + literal);
  std::optional<std::string> resolved = resolve_path(join_segments(head));
  if (!resolved) return pattern;
  std::string rest = literal < segments.size() ? join_segments(segments, literal) : "";
  return *resolved == "/" && !rest.empty() ? rest : *resolved + rest;
}

}  // namespace

std::optional<std::string> normalize_absolute(std::string_view path) {
  if (path.empty() || path[0] != '/') return std::nullopt;
  std::vector<std::string_view> out;
  for (std::string_view segment : split_segments(path)) {
    if (segment == ".") continue;
    if (segment == "..") {
      // At the root ".." is dropped, so "/../a" becomes "/a" and "/a/b/../c" becomes "/a/c".
      if (!out.empty()) out.pop_back();
      continue;
    }
    out.push_back(segment);
  }
  return join_segments(out);
}

std::optional<std::string> resolve_path(std::string_view path) {
  std::optional<std::string> normal = normalize_absolute(path);
  if (!normal) return std::nullopt;
  // These views point into normal, which therefore must stay unchanged through the loop.
  std::vector<std::string_view> segments = split_segments(*normal);
  // Find the longest prefix that exists and let realpath resolve its links.
  for (std::size_t n = segments.size() + 1; n-- > 0;) {
    std::vector<std::string_view> head(segments.begin(), segments.begin() + n);
    std::string prefix = join_segments(head);
    char buffer[PATH_MAX];
    if (::realpath(prefix.c_str(), buffer) == nullptr) continue;
    std::string resolved = buffer;
    std::string rest = n < segments.size() ? join_segments(segments, n) : "";
    if (resolved == "/" && !rest.empty()) return rest;
    return resolved + rest;
  }
  // Reached only when realpath fails even for "/".
  return normal;
}

bool path_matches(std::string_view pattern, std::string_view path) {
  return match_from(split_segments(pattern), 0, split_segments(path), 0);
}

std::string home_directory() {
  // An empty HOME counts as unset.
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

// Patterns are resolved once, here, so a link in a pattern that changes later takes effect only in
// a new FsScope.
FsScope::FsScope(const GlobalScope& scope, std::string home) {
  // The home folder itself may be a link; patterns are compared with resolved paths.
  std::string resolved_home = resolve_path(home).value_or(home);
  for (const std::string& p : scope.allow)
    allow_.push_back(resolve_literal_prefix(expand_home(p, resolved_home)));
  for (const std::string& p : scope.deny)
    deny_.push_back(resolve_literal_prefix(expand_home(p, resolved_home)));
}

Result<std::string> FsScope::check(std::string_view path) const {
  std::optional<std::string> resolved = resolve_path(path);
  if (!resolved) return failure("forbidden path: " + std::string(path) + " (not an absolute path)");
  // Deny patterns come first and win over any allow pattern. A path that matches neither list is
  // refused, so an empty allow list admits nothing.
  for (const std::string& pattern : deny_) {
    if (path_matches(pattern, *resolved)) return failure("forbidden path: " + std::string(path));
  }
  for (const std::string& pattern : allow_) {
    if (path_matches(pattern, *resolved)) return *resolved;
  }
  return failure("forbidden path: " + std::string(path));
}

// A null scope, as Capability::command_scope gives for an unknown id, admits nothing and fails
// like an unknown name.
Result<ScopedProgram> find_scoped_program(const std::vector<ScopedProgram>* scope, std::string_view name) {
  if (scope) {
    for (const ScopedProgram& program : *scope) {
      if (program.name == name) return program;
    }
  }
  return failure("program not allowed on the configured shell scope: " + std::string(name));
}

}  // namespace zelvo::detail
