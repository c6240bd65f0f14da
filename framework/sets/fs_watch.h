// A debounced inotify watch: changes are gathered for `delay` after the first one, then reported once
// per kind ("create", "remove", "modify") with their paths. A folder is watched where it really is and
// reported under the name it was asked for, so changes arrive below that name even when a link leads
// there.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "resources.h"
#include "zelvo/json.h"
#include "zelvo/result.h"

namespace zelvo::detail {

struct WatchedPath {
  std::string real;      // where inotify watches it
  std::string reported;  // the prefix of the paths it reports
};

class FsWatch : public Resource {
 public:
  using Notify = std::function<void(const Json& event)>;  // {type, paths}

  static Result<std::shared_ptr<FsWatch>> start(const std::vector<WatchedPath>& paths, bool recursive,
                                                std::chrono::milliseconds delay, Notify notify);
  ~FsWatch() override;  // stops the thread and closes the descriptors

 private:
  FsWatch() = default;
  void run();
  void add_watch(const WatchedPath& folder);
  void add_tree(const WatchedPath& folder);

  int inotify_fd_ = -1;
  int stop_pipe_[2] = {-1, -1};
  bool recursive_ = false;
  std::chrono::milliseconds delay_{0};
  Notify notify_;
  std::vector<std::pair<int, WatchedPath>> watches_;  // descriptor, folder
  std::thread thread_;
};

}  // namespace zelvo::detail
