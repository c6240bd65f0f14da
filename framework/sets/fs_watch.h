// A debounced inotify watch: changes are gathered for `delay` after the first one, then reported once
// per kind ("create", "remove", "modify") with their paths.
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

class FsWatch : public Resource {
 public:
  using Notify = std::function<void(const Json& event)>;  // {type, paths}

  static Result<std::shared_ptr<FsWatch>> start(const std::vector<std::string>& paths, bool recursive,
                                                std::chrono::milliseconds delay, Notify notify);
  ~FsWatch() override;  // stops the thread and closes the descriptors

 private:
  FsWatch() = default;
  void run();
  void add_tree(const std::string& path);

  int inotify_fd_ = -1;
  int stop_pipe_[2] = {-1, -1};
  bool recursive_ = false;
  std::chrono::milliseconds delay_{0};
  Notify notify_;
  std::vector<std::pair<int, std::string>> watches_;  // descriptor, folder
  std::thread thread_;
};

}  // namespace zelvo::detail
