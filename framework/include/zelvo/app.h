// The application: a builder that collects command sets and hooks, and the handle that the hooks and
// commands use to reach windows, menus, page events and the worker pool.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zelvo/context.h"
#include "zelvo/invoke.h"
#include "zelvo/json.h"
#include "zelvo/menu.h"
#include "zelvo/result.h"
#include "zelvo/window.h"

namespace zelvo {

class AppHandle;

// A framework command set ("shell", "fs", ...): a name, a page script injected into every page of our
// scheme, and the handler of its "plugin:<name>|<command>" commands.
struct CommandSet {
  std::string name;
  std::string page_script;  // empty: none
  // Called on the main thread with the command part after "|". Answer through the Invoke.
  std::function<void(AppHandle&, const std::string& command, Invoke& invoke)> handle;
};

using SetupHook = std::function<Status(AppHandle&)>;
using WindowEventHandler = std::function<void(Window&, const WindowEvent&)>;
using MenuEventHandler = std::function<void(AppHandle&, const MenuEvent&)>;

// The user asked to end the application (the menu's Quit).
struct ExitRequest {
  int code = 0;
  // Set by the framework.
  bool* exit_prevented = nullptr;

  // Keeps the application running; the handler ends it later with AppHandle::exit.
  void prevent_exit() const {
    if (exit_prevented) *exit_prevented = true;
  }
};
using ExitRequestHandler = std::function<void(AppHandle&, const ExitRequest&)>;
// Application commands. Return false when the name is not one of yours: the framework then answers
// "Command <name> not found". Called on the main thread; answer now or later through the Invoke.
using InvokeHandler = std::function<bool(Invoke&)>;

class AppHandle {
 public:
  explicit AppHandle(std::shared_ptr<detail::AppCore> core);

  // A window by label, if it exists. Any thread.
  std::optional<Window> get_window(const std::string& label) const;
  std::vector<std::string> window_labels() const;

  // Creates a window. Any thread: from other threads it waits for the main loop to create it. Fails with
  // the framework's text when the label is taken or the address cannot be loaded.
  Result<Window> create_window(const WindowConfig& config) const;

  // Installs the menu bar (replacing any earlier one) and the handler of its custom items. Main thread.
  Status set_menu(const Menu& menu) const;
  void on_menu_event(MenuEventHandler handler) const;
  // The handler of the user's requests to quit; without one, such a request ends the application.
  void on_exit_requested(ExitRequestHandler handler) const;

  // Raises a page event in every window ("plugin:event|listen" listeners with target any). Any thread.
  void emit(const std::string& event, const Json& payload = nullptr) const;
  // Raises a page event in the window with this label only. Any thread.
  void emit_to(const std::string& label, const std::string& event, const Json& payload = nullptr) const;

  // Runs a task on the worker pool. Answers given from there go back through the main loop.
  void spawn(std::function<void()> task) const;
  // Runs a function on the main loop (at once when already on it).
  void run_on_main(std::function<void()> fn) const;
  static bool on_main_thread();

  const Context& context() const;
  const PackageInfo& package_info() const;

  // Ends the event loop without asking anyone; run() then returns `code`.
  void exit(int code) const;
  // Ends the event loop as the menu's Quit does: the exit-request handler may keep it running.
  void request_exit(int code) const;

  std::shared_ptr<detail::AppCore> core() const { return core_; }

 private:
  std::shared_ptr<detail::AppCore> core_;
};

class Builder {
 public:
  // Draws the per-launch invoke key (16 bytes from the OS); ends the process when it cannot.
  Builder();
  ~Builder();
  Builder(Builder&&) noexcept;
  Builder& operator=(Builder&&) noexcept;

  Builder& plugin(CommandSet set);
  Builder& setup(SetupHook hook);
  Builder& on_window_event(WindowEventHandler handler);
  Builder& invoke_handler(InvokeHandler handler);

  // Builds the application and runs the event loop on this (the main) thread until it ends. Creates the
  // configured windows, prepares asset serving and calls the set-up hook before any window event. A window
  // that cannot be created or a failing hook ends the process with "Failed to setup app: <error>".
  // Returns the exit status, or an error when GTK cannot start.
  Result<int> run(Context context);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zelvo
