// What the display tests share: a private web-data folder and a context that serves fixture pages.
#pragma once

#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "brotli_fixture.h"
#include "zelvo/context.h"
#include "zelvo/global_api.h"

namespace zelvo::testing {

// Points the web view's data and cache folders at a temporary folder for the test's lifetime.
class ScopedWebData {
 public:
  ScopedWebData() {
    char pattern[] = "/tmp/zelvo-webdata-XXXXXX";
    root_ = mkdtemp(pattern);
    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root_ / "cache").c_str(), 1);
  }
  ~ScopedWebData() { std::filesystem::remove_all(root_); }

 private:
  std::filesystem::path root_;
};

// Copies what this process writes to its standard error while the tap lives, so that a test can wait
// for a line the framework prints; everything still reaches the real standard error.
class StderrTap {
 public:
  StderrTap() {
    saved_ = dup(STDERR_FILENO);
    int ends[2];
    if (saved_ < 0 || pipe(ends) != 0) return;
    read_end_ = ends[0];
    dup2(ends[1], STDERR_FILENO);
    close(ends[1]);
    reader_ = std::thread([this] {
      char buffer[4096];
      pollfd fd{read_end_, POLLIN, 0};
      // The web processes inherit the pipe, so it does not end with this process: poll until stopped.
      while (!stop_) {
        if (poll(&fd, 1, 100) <= 0) continue;
        ssize_t n = read(read_end_, buffer, sizeof buffer);
        if (n <= 0) break;
        (void)!write(saved_, buffer, std::size_t(n));
        std::lock_guard lock(mutex_);
        text_.append(buffer, std::size_t(n));
      }
    });
  }
  ~StderrTap() {
    if (saved_ >= 0) dup2(saved_, STDERR_FILENO);
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    if (read_end_ >= 0) close(read_end_);
    if (saved_ >= 0) close(saved_);
  }
  bool has(std::string_view text) const {
    std::lock_guard lock(mutex_);
    return text_.find(text) != std::string::npos;
  }

 private:
  int saved_ = -1;
  int read_end_ = -1;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::string text_;
  std::thread reader_;
};

// One main window titled `title` showing the fixture's "/index.html", with the global API.
inline Context page_context(const FixtureTable& assets, const std::string& title) {
  Context context;
  WindowConfig main;
  main.title = title;
  main.size = {900, 700};
  context.config.windows = {main};
  context.global_scripts = global_api_scripts();
  context.assets = assets.table();
  return context;
}

// Checks `done` every 100 ms for up to 30 s; true as soon as it holds.
inline bool wait_until(const std::function<bool()>& done) {
  for (int round = 0; round < 300; ++round) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

}  // namespace zelvo::testing
