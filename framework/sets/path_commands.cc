/*
 * Answers the page's path questions and finds the well-known folders through GLib. The path
 * helpers work on text alone: they do not resolve links or ask whether a path exists. They build
 * on each other, with extname using basename and join ending in normalize, so a change to one
 * shows in the others. path_set() checks the arguments and picks the helper.
 */
#include "path_commands.h"

#include <glib.h>
#include <unistd.h>

#include <climits>

#include "../core/fs_scope.h"

namespace zelvo::detail {

namespace {
// A lone slash is kept, so the root does not turn into an empty path: "a/b//" gives "a/b" and
// "///" gives "/".
std::string strip_trailing(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}
}  // namespace

// The extension is matched as plain text, dot included: "/a/b.txt" with ".txt" gives "b", but with
// "txt" gives "b.". A name equal to the extension is kept whole, so the result is not emptied by
// it. The root has an empty base name.
std::string path_basename(const std::string& path, const std::string& ext) {
  std::string p = strip_trailing(path);
  std::size_t slash = p.rfind('/');
  std::string base = slash == std::string::npos ? p : p.substr(slash + 1);
  if (!ext.empty() && base.size() > ext.size() &&
      base.compare(base.size() - ext.size(), ext.size(), ext) == 0) {
    base.erase(base.size() - ext.size());
  }
  return base;
}

// Examples of the three cases: "a" gives ".", "/a" gives "/", and "/a/b/" gives "/a", since the
// trailing slash is dropped first.
std::string path_dirname(const std::string& path) {
  std::string p = strip_trailing(path);
  std::size_t slash = p.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return p.substr(0, slash);
}

// Returned without its dot: "a.tar.gz" gives "gz". A leading dot marks a hidden file, not an
// extension, so ".profile" gives an empty string, as does "a.".
std::string path_extname(const std::string& path) {
  std::string base = path_basename(path);
  std::size_t dot = base.rfind('.');
  if (dot == std::string::npos || dot == 0) return "";
  return base.substr(dot + 1);
}

// Keeps a stack of segments, where ".." removes the one before it. Above the root it is dropped,
// but a relative path must keep it: "/a/../../b" gives "/b" and "a/../../b" gives "../b".
std::string path_normalize(const std::string& path) {
  if (path.empty()) return ".";
  bool absolute = path[0] == '/';
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i <= path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string segment = path.substr(i, j - i);
    if (segment == "..") {
      if (!out.empty() && out.back() != "..") {
        out.pop_back();
      } else if (!absolute) {
        // Kept only when there is no real segment left to remove; the test on out.back() stops a
        // second ".." from cancelling the first.
        out.push_back("..");
      }
    } else if (!segment.empty() && segment != ".") {
      out.push_back(segment);
    }
    i = j + 1;
  }
  std::string result = absolute ? "/" : "";
  for (std::size_t k = 0; k < out.size(); ++k) result += (k ? "/" : "") + out[k];
  // A relative path that cancels out, such as "a/..", becomes "." and not an empty string.
  return result.empty() ? "." : result;
}

// An absolute part discards everything before it: "/a", "b", "/c", "d" gives "/c/d". Empty parts
// are skipped, and with nothing left the result is ".".
std::string path_join(const std::vector<std::string>& parts) {
  std::string joined;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    if (part[0] == '/') {
      joined = part;
    } else {
      joined += (joined.empty() || joined.back() == '/' ? "" : "/") + part;
    }
  }
  return path_normalize(joined);
}

// Gives no value both for an unknown name and for a user folder that is not configured. The app*
// names append the application's identifier to the matching base folder. Nothing is created here,
// so a returned folder may not exist yet.
std::optional<std::string> well_known_directory(const std::string& name, const std::string& identifier) {
  auto special = [](GUserDirectory dir) -> std::optional<std::string> {
    // GLib owns the returned text, so it is copied; null means that the folder is not set.
    const char* path = g_get_user_special_dir(dir);
    if (!path) return std::nullopt;
    return std::string(path);
  };
  if (name == "home") return home_directory();
  if (name == "cache") return std::string(g_get_user_cache_dir());
  if (name == "config") return std::string(g_get_user_config_dir());
  if (name == "data" || name == "localData") return std::string(g_get_user_data_dir());
  if (name == "temp") return std::string(g_get_tmp_dir());
  if (name == "runtime") return std::string(g_get_user_runtime_dir());
  if (name == "appData" || name == "appLocalData")
    return std::string(g_get_user_data_dir()) + "/" + identifier;
  if (name == "appConfig") return std::string(g_get_user_config_dir()) + "/" + identifier;
  if (name == "appCache") return std::string(g_get_user_cache_dir()) + "/" + identifier;
  if (name == "appLog") return std::string(g_get_user_data_dir()) + "/" + identifier + "/logs";
  if (name == "document") return special(G_USER_DIRECTORY_DOCUMENTS);
  if (name == "download") return special(G_USER_DIRECTORY_DOWNLOAD);
  if (name == "desktop") return special(G_USER_DIRECTORY_DESKTOP);
  if (name == "picture") return special(G_USER_DIRECTORY_PICTURES);
  if (name == "audio") return special(G_USER_DIRECTORY_MUSIC);
  if (name == "video") return special(G_USER_DIRECTORY_VIDEOS);
  if (name == "public") return special(G_USER_DIRECTORY_PUBLIC_SHARE);
  if (name == "template") return special(G_USER_DIRECTORY_TEMPLATES);
  if (name == "executable") return home_directory() + "/.local/bin";
  return std::nullopt;
}

CommandSet path_set() {
  CommandSet set;
  set.name = "path";
  set.handle = [](AppHandle& app, const std::string& command, Invoke& invoke) {
    const Json& args = invoke.args();
    if (command == "resolve_directory") {
      Result<std::string> directory = invoke.arg<std::string>("directory");
      if (!directory.ok()) return invoke.reject(directory.error());
      std::optional<std::string> base =
          well_known_directory(directory.value(), app.context().config.identifier);
      if (!base) return invoke.reject("unknown or unavailable directory: " + directory.value());
      std::string path = args.value("path", "");
      // The join rule applies here too: an absolute "path" replaces the base folder instead of
      // being placed below it.
      return invoke.resolve(path.empty() ? *base : path_join({*base, path}));
    }
    if (command == "join" || command == "resolve") {
      Result<std::vector<std::string>> paths = invoke.arg<std::vector<std::string>>("paths");
      if (!paths.ok()) return invoke.reject(paths.error());
      std::vector<std::string> parts = paths.value();
      if (command == "resolve") {
        char cwd[PATH_MAX];
        // Putting the working directory first makes a relative result absolute, while a later
        // absolute part still overrides it. If the directory cannot be read, "/" stands in.
        parts.insert(parts.begin(), getcwd(cwd, sizeof cwd) ? cwd : "/");
      }
      return invoke.resolve(path_join(parts));
    }
    // The remaining commands share this argument, so an unknown command without a path gets the
    // argument error, not "not found".
    Result<std::string> path = invoke.arg<std::string>("path");
    if (!path.ok()) return invoke.reject(path.error());
    if (command == "basename") return invoke.resolve(path_basename(path.value(), args.value("ext", "")));
    if (command == "dirname") return invoke.resolve(path_dirname(path.value()));
    if (command == "extname") return invoke.resolve(path_extname(path.value()));
    if (command == "is_absolute") return invoke.resolve(!path->empty() && path.value()[0] == '/');
    if (command == "normalize") return invoke.resolve(path_normalize(path.value()));
    invoke.reject("Command " + invoke.command() + " not found");
  };
  return set;
}

}  // namespace zelvo::detail
