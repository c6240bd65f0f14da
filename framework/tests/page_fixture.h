// What the display tests share: a private web-data folder and a context that serves fixture pages.
#pragma once

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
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
