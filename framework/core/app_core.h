// The portable heart of the application: configuration, registered sets and hooks, windows by label,
// command routing, page events and the worker pool. The backend does the platform work.
#pragma once

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "backend.h"
#include "bridge_request.h"
#include "event_bus.h"
#include "responder.h"
#include "worker_pool.h"
#include "zelvo/app.h"

namespace zelvo::detail {

struct Hooks {
  SetupHook setup;
  WindowEventHandler window_event;
  InvokeHandler invoke;
};

class AppCore : public std::enable_shared_from_this<AppCore> {
 public:
  AppCore(std::string invoke_key, std::vector<CommandSet> sets, Hooks hooks, Context context);

  void attach_backend(std::unique_ptr<Backend> backend);
  Backend& backend() { return *backend_; }

  const Context& context() const { return context_; }
  const std::string& invoke_key() const { return invoke_key_; }
  EventBus& events() { return events_; }
  AppHandle handle() { return AppHandle(shared_from_this()); }

  // The script injected at document start into every page of our scheme: the key, the global API
  // scripts, then the page scripts of the registered sets.
  std::string injected_script(const std::string& window_label) const;

  // Routes one call (main thread). Framework commands pass the capability; application commands go to
  // the registered handler; unknown names get "Command <name> not found".
  void dispatch(BridgeCall call, const std::string& window_label, std::shared_ptr<Responder> responder);

  // Called by the backend (main thread).
  void window_created(const std::string& label);
  void window_destroyed(const std::string& label);
  void deliver_window_event(const std::string& label, const WindowEvent& event);
  void deliver_menu_event(const std::string& id);
  // Runs the set-up steps when the loop is ready; a failure ends the process.
  void on_ready();

  bool has_window(const std::string& label) const;
  std::vector<std::string> window_labels() const;

  void set_menu_handler(MenuEventHandler handler);
  void set_exit_request_handler(ExitRequestHandler handler);
  // The user's request to quit (main thread): ends the loop unless the exit-request handler keeps it.
  void request_exit(int code);
  void emit(const std::string& event, const Json& payload, const std::optional<std::string>& target);
  void spawn(std::function<void()> task);
  void post(std::function<void()> fn);
  bool running() const { return running_.load(); }
  void set_running(bool running) { running_ = running; }

  // Runs `fn` on the main thread and waits for its result (at once when already there).
  template <class T>
  Result<T> call_on_main(std::function<Result<T>()> fn) {
    if (AppHandle::on_main_thread()) return fn();
    if (!running_) return failure("the event loop is not running");
    auto promise = std::make_shared<std::promise<Result<T>>>();
    std::future<Result<T>> future = promise->get_future();
    post([promise, fn = std::move(fn)] { promise->set_value(fn()); });
    while (future.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
      if (!running_) return failure("the event loop ended");
    }
    return future.get();
  }

  static void mark_main_thread();

 private:
  const CommandSet* find_set(const std::string& name) const;

  std::string invoke_key_;
  std::vector<CommandSet> sets_;
  Hooks hooks_;
  Context context_;
  std::unique_ptr<Backend> backend_;
  EventBus events_;
  WorkerPool workers_;
  mutable std::mutex mutex_;
  std::set<std::string> labels_;
  MenuEventHandler menu_handler_;
  ExitRequestHandler exit_request_handler_;
  std::atomic<bool> running_{false};
};

// The JSON text of a value for embedding into a script.
std::string script_literal(const Json& value);

}  // namespace zelvo::detail
