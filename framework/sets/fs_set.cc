// The file-system set. Every path goes through the set's global scope, checked on the normalised path
// with its links resolved.
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "../core/app_core.h"
#include "../core/fs_scope.h"
#include "../core/last_drop.h"
#include "fs_watch.h"
#include "page_calls.h"
#include "resources.h"
#include "zelvo/encoding.h"
#include "zelvo/sets.h"

namespace zelvo::sets {

using namespace zelvo::detail;

namespace {

// Without a global scope for "fs" every path is refused. On success, callers must go on with the
// returned path, which is the one that was checked, and not with the text the page sent.
Result<std::string> scoped_path(AppHandle& app, const Invoke& invoke, const std::string& path) {
  const GlobalScope* scope = app.context().capability.global_scope("fs");
  if (!scope) return failure("forbidden path: " + path);
  return FsScope(*scope, home_directory()).check(path);
}

Result<std::string> path_arg(AppHandle& app, const Invoke& invoke) {
  Result<std::string> path = invoke.arg<std::string>("path");
  if (!path.ok()) return path;
  return scoped_path(app, invoke, path.value());
}

// A file the user dropped on this window from the desktop may be read wherever it lies; nothing else
// leaves the scope.
Result<std::string> readable_path(AppHandle& app, const Invoke& invoke) {
  // The scope is tried first and the window's drops only after it refuses. If neither allows the
  // path, the scope's error is the one reported.
  Result<std::string> path = invoke.arg<std::string>("path");
  if (!path.ok()) return path;
  Result<std::string> scoped = scoped_path(app, invoke, path.value());
  if (scoped.ok()) return scoped;
  if (std::optional<std::string> dropped = LastDrops::instance().find(invoke.window_label(), path.value()))
    return *dropped;
  return scoped;
}

// Reads errno, so call it directly after the failed system call, before anything else can change
// it.
std::string os_error(const std::string& what, const std::string& path) {
  return "failed to " + what + " " + path + ": " + std::strerror(errno);
}

// Directories are refused by hand because opening one as a stream can succeed and then yield no
// data. An empty file gives an empty string, not an error.
Result<std::string> read_whole(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return failure(os_error("read", path));
  if (S_ISDIR(st.st_mode)) return failure("failed to read " + path + ": is a directory");
  std::ifstream in(path, std::ios::binary);
  if (!in) return failure(os_error("open", path));
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Without recursive, an existing directory is an error. With it, each prefix is created in turn:
// "/a/b/c" makes "/a", "/a/b" and "/a/b/c", and those already there are accepted. The process
// umask still applies to the mode.
Status make_directories(const std::string& path, bool recursive, mode_t mode) {
  if (!recursive) {
    if (mkdir(path.c_str(), mode) != 0) return failure(os_error("create directory", path));
    return success();
  }
  // Searching from index 1 skips a leading slash, which would otherwise give an empty first part.
  std::size_t pos = 1;
  while (true) {
    pos = path.find('/', pos);
    std::string part = path.substr(0, pos);
    if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return failure(os_error("create directory", part));
    if (pos == std::string::npos) break;
    ++pos;
  }
  // EEXIST was accepted above, but it is also what mkdir reports when a plain file has that name.
  // This last look makes sure the path really ends in a directory.
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return failure("failed to create directory " + path);
  return success();
}

// Keeps a file open between commands. The stream's position is the only record of how far the page
// has read, so each call for the next line continues where the last one stopped.
class LineReader : public Resource {
 public:
  explicit LineReader(const std::string& path) : in(path, std::ios::binary) {}
  std::ifstream in;
};

// Lists one level only, leaving out "." and "..".
void read_dir(AppHandle& app, Invoke& invoke) {
  Result<std::string> path = path_arg(app, invoke);
  if (!path.ok()) return invoke.reject(path.error());
  DIR* dir = opendir(path->c_str());
  if (!dir) return invoke.reject(os_error("read directory", *path));
  Json entries = Json::array();
  while (dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    std::string child = *path + "/" + entry->d_name;
    struct stat st;
    // lstat looks at the entry itself and stat at what it leads to, so a link to a folder has both
    // isSymlink and isDirectory set, and a broken link has only isSymlink. The link result must be
    // taken first, because the second call overwrites st.
    bool link = lstat(child.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    bool have = stat(child.c_str(), &st) == 0;
    entries.push_back({{"name", entry->d_name},
                       {"isDirectory", have && S_ISDIR(st.st_mode)},
                       {"isFile", have && S_ISREG(st.st_mode)},
                       {"isSymlink", link}});
  }
  closedir(dir);
  invoke.resolve(entries);
}

void watch(AppHandle& app, Invoke& invoke) {
  Result<Json> paths = invoke.arg<Json>("paths");
  if (!paths.ok()) return invoke.reject(paths.error());
  Result<long long> channel = invoke.arg<long long>("onEvent");
  if (!channel.ok()) return invoke.reject(channel.error());
  // Watched where the links lead, reported under the (normalised) path the page gave.
  std::vector<WatchedPath> watched;
  // A single path is accepted too: "/a" is treated as ["/a"].
  Json list = paths->is_array() ? paths.value() : Json::array({paths.value()});
  // All paths are checked before the watch is started, so one refused path fails the whole call
  // and leaves nothing running.
  for (const Json& p : list) {
    if (!p.is_string())
      return invoke.reject(invalid_args_error(invoke.command(), "paths", "expected strings"));
    Result<std::string> checked = scoped_path(app, invoke, p.get<std::string>());
    if (!checked.ok()) return invoke.reject(checked.error());
    watched.push_back({checked.value(), normalize_absolute(p.get<std::string>()).value_or(checked.value())});
  }
  const Json options = invoke.args().contains("options") && invoke.args()["options"].is_object()
                           ? invoke.args()["options"]
                           : Json::object();
  bool recursive = options.value("recursive", false);
  // Changes are gathered for two seconds unless the page says otherwise; a negative delay is
  // raised to 0 below.
  int delay = options.value("delayMs", 2000);
  std::shared_ptr<AppCore> core = app.core();
  std::string label = invoke.window_label();
  long long id = channel.value();
  // The callback runs later on the watch's own thread, so it captures the core, label and id by
  // value and never touches invoke.
  Result<std::shared_ptr<FsWatch>> started =
      FsWatch::start(watched, recursive, std::chrono::milliseconds(delay < 0 ? 0 : delay),
                     [core, label, id](const Json& event) { call_page_callback(core, label, id, event); });
  if (!started.ok()) return invoke.reject(started.error());
  // The page receives the resource id, registered under its window's label. The watch runs until
  // its last owner lets go of it, which runs its destructor.
  invoke.resolve(ResourceTable::instance().add(label, started.value()));
}

}  // namespace

CommandSet fs() {
  CommandSet set;
  set.name = "fs";
  set.handle = [](AppHandle& app, const std::string& command, Invoke& invoke) {
    // Commands that take no single "path" argument are handled first, since everything after the
    // path check below requires one.
    if (command == "watch") return watch(app, invoke);
    if (command == "read_dir") return read_dir(app, invoke);
    if (command == "read_text_file_lines_next") {
      Result<std::uint32_t> rid = invoke.arg<std::uint32_t>("rid");
      if (!rid.ok()) return invoke.reject(rid.error());
      // The cast gives null for an id that belongs to another kind of resource, such as a watch,
      // so that case gets the same answer as an unknown id.
      auto reader = std::dynamic_pointer_cast<LineReader>(
          ResourceTable::instance().get(rid.value(), invoke.window_label()));
      if (!reader) return invoke.reject("no such resource: " + std::to_string(rid.value()));
      std::string line;
      // Answers are [line, done] pairs: a file holding "a\r\nb" gives ["a", false], ["b", false]
      // and then [null, true]. getline removes the newline only, so the carriage return is taken
      // off separately.
      if (!std::getline(reader->in, line)) return invoke.resolve(Json::array({nullptr, true}));
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return invoke.resolve(Json::array({line, false}));
    }
    if (command == "read") return invoke.reject("no such resource");
    // Only these two commands accept dropped files; exists, mkdir and read_text_file_lines stay
    // within the scope.
    const bool reads_file = command == "read_file" || command == "read_text_file";
    Result<std::string> path = reads_file ? readable_path(app, invoke) : path_arg(app, invoke);
    if (!path.ok()) return invoke.reject(path.error());
    if (command == "exists") {
      struct stat st;
      // Any lstat failure answers false, not only a missing file.
      return invoke.resolve(lstat(path->c_str(), &st) == 0);
    }
    if (command == "mkdir") {
      const Json options = invoke.args().contains("options") && invoke.args()["options"].is_object()
                               ? invoke.args()["options"]
                               : Json::object();
      mode_t mode = mode_t(options.value("mode", 0777));
      return invoke.answer(make_directories(*path, options.value("recursive", false), mode));
    }
    if (reads_file) {
      Result<std::string> bytes = read_whole(*path);
      if (!bytes.ok()) return invoke.reject(bytes.error());
      // File bytes need not be valid text, so they travel as base64 inside the JSON answer;
      // read_text_file passes its bytes on unencoded.
      if (command == "read_file") return invoke.resolve(base64_encode(bytes.value()));
      return invoke.resolve(bytes.value());
    }
    if (command == "read_text_file_lines") {
      auto reader = std::make_shared<LineReader>(*path);
      if (!reader->in) return invoke.reject(os_error("open", *path));
      return invoke.resolve(ResourceTable::instance().add(invoke.window_label(), reader));
    }
    invoke.reject("Command " + invoke.command() + " not found");
  };
  return set;
}

}  // namespace zelvo::sets
