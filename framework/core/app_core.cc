/*
 * Routes page calls to command sets or the application handler, tracks windows by label, and sends
 * events to pages as scripts. A call enters through dispatch, passes its permission check and is
 * answered through its responder; events go the other way through emit, post and the backend's
 * eval. Labels and the two replaceable handlers are shared between threads under one mutex, which
 * is released before a handler runs. A backend must be attached before anything that reaches the
 * toolkit.
 */
#include "app_core.h"

#include <cstdio>
#include <cstdlib>

#include "core_sets.h"

namespace zelvo::detail {

namespace {
// A default id matches no running thread, so until mark_main_thread is called every thread counts
// as off the main thread. It is atomic because workers compare against it.
std::atomic<std::thread::id> g_main_thread{};

// _Exit runs no destructors or exit handlers, so the message is flushed explicitly.
void die(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::_Exit(1);
}
}  // namespace

// Invalid UTF-8 is replaced instead of making dump throw, and quotes are escaped, so text cannot
// end the literal early.
std::string script_literal(const Json& value) {
  // U+2028/U+2029 are line breaks in older script parsers; dump escapes nothing else that matters.
  return value.dump(-1, ' ', /*ensure_ascii=*/true, Json::error_handler_t::replace);
}

void AppCore::mark_main_thread() { g_main_thread = std::this_thread::get_id(); }

AppCore::AppCore(std::string invoke_key, std::vector<CommandSet> sets, Hooks hooks, Context context)
    : invoke_key_(std::move(invoke_key)),
      sets_(std::move(sets)),
      hooks_(std::move(hooks)),
      context_(std::move(context)),
      workers_(4) {
  // The framework's own sets come last, so an application set with the same name is found first by
  // find_set.
  for (CommandSet& set : core_sets()) sets_.push_back(std::move(set));
}

void AppCore::attach_backend(std::unique_ptr<Backend> backend) { backend_ = std::move(backend); }

// The key and window constants exist only inside the first function, which the global scripts
// share. Each set's page script gets a function of its own and cannot see them.
std::string AppCore::injected_script(const std::string& window_label) const {
  std::string script = "(function () {\n'use strict';\nconst __ZELVO_KEY__ = " + script_literal(invoke_key_) +
                       ";\nconst __ZELVO_WINDOW__ = " + script_literal(window_label) + ";\n";
  for (const std::string& part : context_.global_scripts) script += part + "\n";
  script += "})();\n";
  for (const CommandSet& set : sets_) {
    if (!set.page_script.empty()) script += "(function () {\n'use strict';\n" + set.page_script + "\n})();\n";
  }
  return script;
}

// The returned pointer refers into sets_, which does not change after construction.
const CommandSet* AppCore::find_set(const std::string& name) const {
  for (const CommandSet& set : sets_) {
    if (set.name == name) return &set;
  }
  return nullptr;
}

void AppCore::dispatch(BridgeCall call, const std::string& window_label,
                       std::shared_ptr<Responder> responder) {
  // The arguments are moved, but the command name is copied because the checks and error messages
  // below still use it.
  Invoke invoke(call.command, std::move(call.args), window_label, call.local_page, shared_from_this(),
                responder);
  auto reject = [&](std::string message) { responder->answer(false, Json(std::move(message))); };
  try {
    if (std::optional<PluginCommand> plugin = split_plugin_command(call.command)) {
      // Permission is checked before the set is looked up, so a call that is not allowed gets the
      // capability's error even when no such set exists.
      Result<const CapabilityEntry*> allowed =
          context_.capability.check(call.command, window_label, call.local_page);
      if (!allowed.ok()) return reject(allowed.error());
      const CommandSet* set = find_set(plugin->set);
      if (!set || !set->handle) return reject("Command " + call.command + " not found");
      AppHandle app = handle();
      // The handler may keep the means to answer and do so after dispatch has returned.
      set->handle(app, plugin->command, invoke);
      return;
    }
    if (!call.local_page) return reject(call.command + " not allowed on remote pages");
    // A false result means the handler does not know the command. After true, answering is the
    // handler's job.
    if (!hooks_.invoke || !hooks_.invoke(invoke)) reject("Command " + call.command + " not found");
  } catch (const std::exception& e) {
    // An exception becomes a rejection, so it neither reaches the backend nor leaves the page
    // waiting.
    reject(std::string("command failed: ") + e.what());
  } catch (...) {
    reject("command failed");
  }
}

void AppCore::window_created(const std::string& label) {
  std::lock_guard lock(mutex_);
  labels_.insert(label);
}

void AppCore::window_destroyed(const std::string& label) {
  {
    std::lock_guard lock(mutex_);
    labels_.erase(label);
  }
  events_.forget_window(label);
}

bool AppCore::has_window(const std::string& label) const {
  std::lock_guard lock(mutex_);
  return labels_.count(label) > 0;
}

std::vector<std::string> AppCore::window_labels() const {
  std::lock_guard lock(mutex_);
  return {labels_.begin(), labels_.end()};
}

// The label is not checked, so the handler may receive a Window that has already been
// unregistered.
void AppCore::deliver_window_event(const std::string& label, const WindowEvent& event) {
  if (!hooks_.window_event) return;
  Window window(shared_from_this(), label);
  try {
    hooks_.window_event(window, event);
  } catch (...) {
    std::fprintf(stderr, "window event handler failed\n");
  }
}

void AppCore::set_menu_handler(MenuEventHandler handler) {
  std::lock_guard lock(mutex_);
  menu_handler_ = std::move(handler);
}

void AppCore::deliver_menu_event(const std::string& id) {
  MenuEventHandler handler;
  {
    std::lock_guard lock(mutex_);
    // Copied so that the call happens without the lock. A handler that installs another handler or
    // lists windows locks the same mutex and would otherwise deadlock.
    handler = menu_handler_;
  }
  if (!handler) return;
  AppHandle app = handle();
  try {
    handler(app, MenuEvent{id});
  } catch (...) {
    std::fprintf(stderr, "menu event handler failed\n");
  }
}

void AppCore::set_exit_request_handler(ExitRequestHandler handler) {
  std::lock_guard lock(mutex_);
  exit_request_handler_ = std::move(handler);
}

// The loop ends unless the handler sets prevented. If it throws before doing so, the exit goes
// ahead.
void AppCore::request_exit(int code) {
  ExitRequestHandler handler;
  {
    std::lock_guard lock(mutex_);
    handler = exit_request_handler_;
  }
  bool prevented = false;
  if (handler) {
    AppHandle app = handle();
    try {
      // The request points at a local variable, so it must not be used after the handler returns.
      handler(app, ExitRequest{code, &prevented});
    } catch (...) {
      std::fprintf(stderr, "exit request handler failed\n");
    }
  }
  if (!prevented) backend_->quit(code);
}

// Configured windows are created before the set-up hook runs, so the hook can rely on them.
// Entries with create off are skipped.
void AppCore::on_ready() {
  for (const WindowConfig& config : context_.config.windows) {
    if (!config.create) continue;
    Status created = backend_->create_window(config);
    if (!created.ok()) die("Failed to setup app: " + created.error());
  }
  // Asset serving needs nothing more: the table is constant data and the scheme handler is registered
  // with the web context before the first window exists.
  if (hooks_.setup) {
    AppHandle app = handle();
    Status status = failure("set-up hook failed");
    try {
      status = hooks_.setup(app);
    } catch (const std::exception& e) {
      status = failure(e.what());
    }
    if (!status.ok()) die("Failed to setup app: " + status.error());
  }
}

// Event "saved" with payload {"id":7} ends in dispatchEvent("saved", {"id":7}). The leading test
// makes the script do nothing in pages without the internals object.
void AppCore::emit(const std::string& event, const Json& payload, const std::optional<std::string>& target) {
  std::string script = "window.__ZELVO_INTERNALS__ && window.__ZELVO_INTERNALS__.dispatchEvent(" +
                       script_literal(event) + ", " + script_literal(payload) + ");";
  // Targets are fixed now, on the calling thread; a window that starts listening before the posted
  // script runs does not get this event.
  std::vector<std::string> labels = events_.targets(event, target);
  post([self = shared_from_this(), labels, script] {
    // Status is ignored so that one closed window does not keep the event from the others.
    for (const std::string& label : labels) (void)self->backend_->eval(label, script);
  });
}

void AppCore::spawn(std::function<void()> task) { workers_.submit(std::move(task)); }

// A call from the main thread runs at once, ahead of functions that other threads have already
// queued.
void AppCore::post(std::function<void()> fn) {
  if (AppHandle::on_main_thread()) {
    fn();
    return;
  }
  backend_->post(std::move(fn));
}

}  // namespace zelvo::detail

namespace zelvo {
bool AppHandle::on_main_thread() { return detail::g_main_thread.load() == std::this_thread::get_id(); }
}  // namespace zelvo
