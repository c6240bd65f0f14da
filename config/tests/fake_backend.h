// A backend without a display, for routing commands through the real core and sets.
#pragma once

#include <condition_variable>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "../../framework/core/app_core.h"

namespace quorvel::testing {

// Stands in for the platform in tests: eval stores each script with its window label, and the
// other operations answer at once without doing any work. Posted functions run inside post on the
// calling thread, so the core's main-thread calls finish without an event loop. Harness hands this
// backend to a real core, sends commands through dispatch, and tests then search the stored
// scripts for the events that were emitted.
class FakeBackend : public zelvo::detail::Backend {
 public:
  zelvo::Result<int> run(std::function<void()> on_ready) override {
    on_ready();
    return 0;
  }
  void quit(int) override {}
  void post(std::function<void()> fn) override { fn(); }
  zelvo::Status create_window(const zelvo::WindowConfig&) override { return zelvo::success(); }
  // Scripts can arrive from worker threads while a test searches them, so the list is touched only
  // under the mutex.
  zelvo::Status eval(const std::string& label, const std::string& script) override {
    std::lock_guard lock(mutex_);
    evals_.emplace_back(label, script);
    changed_.notify_all();
    return zelvo::success();
  }
  bool has_eval(const std::string& label, const std::string& text) {
    std::lock_guard lock(mutex_);
    for (const auto& [l, script] : evals_) {
      if (l == label && script.find(text) != std::string::npos) return true;
    }
    return false;
  }
  // Waits until a script containing `text` was evaluated in `label`; gives up after a while.
  bool wait_for_eval(const std::string& label, const std::string& text) {
    std::unique_lock lock(mutex_);
    // The condition is tested before the first wait, so a script stored earlier counts too.
    // Records are not cleared between calls.
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] {
      for (const auto& [l, script] : evals_) {
        if (l == label && script.find(text) != std::string::npos) return true;
      }
      return false;
    });
  }
  void eval_with_answer(const std::string&, const std::string&, std::chrono::milliseconds,
                        std::function<void(zelvo::Result<zelvo::Json>)> done) override {
    done(zelvo::failure("no page here"));
  }
  zelvo::Status open_devtools(const std::string&) override { return zelvo::success(); }
  zelvo::Status close_window(const std::string&) override { return zelvo::success(); }
  zelvo::Status destroy_window(const std::string&) override { return zelvo::success(); }
  zelvo::Status toggle_maximize(const std::string&) override { return zelvo::success(); }
  zelvo::Result<zelvo::Json> window_query(const std::string&, const std::string& query) override {
    return zelvo::Json(query);
  }
  zelvo::Status set_menu(const zelvo::Menu&) override { return zelvo::success(); }
  void show_dialog(const zelvo::detail::DialogRequest&, std::function<void(zelvo::Json)> done) override {
    done(true);
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<std::string, std::string>> evals_;
};

// On rejection, ok is false and payload holds the error message as a JSON string.
struct Answer {
  bool ok = false;
  zelvo::Json payload;
};

// An application core over the fake backend, with the shell's five sets registered.
class Harness {
 public:
  Harness(zelvo::Context context, std::vector<zelvo::CommandSet> sets, zelvo::InvokeHandler handler = {})
      : core_(std::make_shared<zelvo::detail::AppCore>(
            "k", std::move(sets), zelvo::detail::Hooks{{}, {}, std::move(handler)}, std::move(context))) {
    auto backend = std::make_unique<FakeBackend>();
    // Take the plain pointer before ownership moves to the core; it stays valid as long as core_
    // keeps this backend.
    backend_ = backend.get();
    core_->attach_backend(std::move(backend));
    // Without this, call_on_main returns an error to callers off the main thread.
    core_->set_running(true);
    // The fake's create_window registers no label, so the default window has to be announced here
    // for has_window to find it.
    core_->window_created("main");
  }

  // Sends one call as a page would and waits for its answer (some come from a worker).
  Answer call(const std::string& command, zelvo::Json args, const std::string& window = "main",
              bool local = true) {
    // A promise cannot be copied, but a std::function target must be, so the callback holds it
    // through a shared pointer.
    auto promise = std::make_shared<std::promise<Answer>>();
    auto responder = std::make_shared<zelvo::detail::Responder>(
        [promise](bool ok, const zelvo::Json& payload) {
          promise->set_value({ok, payload});
        },
        [](std::function<void()> fn) { fn(); });
    core_->dispatch({command, std::move(args), local}, window, responder);
    // Blocks without a time limit, so the command under test has to answer.
    return promise->get_future().get();
  }

  FakeBackend& backend() { return *backend_; }

 private:
  std::shared_ptr<zelvo::detail::AppCore> core_;
  FakeBackend* backend_ = nullptr;
};

}  // namespace quorvel::testing
