/*
 * Implements the application-facing handles as thin layers over one shared AppCore. Operations
 * that need the toolkit go to the main thread, either waiting for the result through call_on_main
 * or queued through post. Builder gathers command sets and hooks, and run moves them into a new
 * core, attaches the platform backend and stays in the event loop until it ends. Commands reach
 * the application as Invoke objects, which carry the arguments in and the answer back through a
 * responder.
 */
#include "zelvo/app.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "app_core.h"
#include "invoke_key.h"
#include "platform.h"

namespace zelvo {

using detail::AppCore;

// ---- Window -------------------------------------------------------------------------------------------

Window::Window(std::shared_ptr<AppCore> core, std::string label)
    : core_(std::move(core)), label_(std::move(label)) {}

// The result depends only on whether the label is still registered with the core.
bool Window::is_single_page() const { return core_->has_window(label_); }

// On the main thread the backend's own status is returned. Elsewhere success means only that the
// script was queued, and a later failure is dropped.
Status Window::eval(const std::string& script) const {
  if (!core_->has_window(label_)) return failure("window not found: " + label_);
  if (AppHandle::on_main_thread()) return core_->backend().eval(label_, script);
  if (!core_->running()) return failure("the event loop is not running");
  // The lambda holds its own copies because this Window and the caller's string may be gone when
  // it runs.
  core_->post([core = core_, label = label_, script] { (void)core->backend().eval(label, script); });
  return success();
}

void Window::eval_with_answer(const std::string& script, std::chrono::milliseconds deadline,
                              std::function<void(Result<Json>)> done) const {
  // For an unknown window, done runs on the calling thread before this method returns.
  if (!core_->has_window(label_)) return done(failure("window not found: " + label_));
  core_->backend().eval_with_answer(label_, script, deadline, std::move(done));
}

// Off the main thread this blocks until the backend has answered or the loop has ended; close and
// destroy work the same way.
Status Window::open_devtools() const {
  return core_->call_on_main<Unit>(
      [core = core_, label = label_] { return core->backend().open_devtools(label); });
}

Status Window::close() const {
  return core_->call_on_main<Unit>(
      [core = core_, label = label_] { return core->backend().close_window(label); });
}

Status Window::destroy() const {
  return core_->call_on_main<Unit>(
      [core = core_, label = label_] { return core->backend().destroy_window(label); });
}

// A failed query is passed on as an error, while an answer that is not a string, such as JSON
// null, becomes an empty title.
Result<std::string> Window::title() const {
  Result<Json> title = core_->call_on_main<Json>(
      [core = core_, label = label_] { return core->backend().window_query(label, "title"); });
  if (!title.ok()) return failure(title.error());
  return title->is_string() ? title->get<std::string>() : std::string();
}

// ---- Invoke -------------------------------------------------------------------------------------------

std::string invalid_args_error(std::string_view command, std::string_view key, std::string_view reason) {
  // For key "id", command "open" and reason "missing" this gives: invalid args `id` for command
  // `open`: missing
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(reason);
}

Invoke::Invoke(std::string command, Json args, std::string window_label, bool local_page,
               std::shared_ptr<AppCore> core, std::shared_ptr<detail::Responder> responder)
    : command_(std::move(command)),
      args_(std::move(args)),
      window_label_(std::move(window_label)),
      local_page_(local_page),
      core_(std::move(core)),
      responder_(std::move(responder)) {}

AppHandle Invoke::app() const { return AppHandle(core_); }

Result<Window> Invoke::window() const {
  // The calling window can be destroyed while its command is still being handled, so the label is
  // looked up again here.
  if (!core_ || !core_->has_window(window_label_)) return failure("current webview is not a WebviewWindow");
  return Window(core_, window_label_);
}

// Without a responder the value is dropped silently; reject behaves the same.
void Invoke::resolve(Json value) const {
  if (responder_) responder_->answer(true, std::move(value));
}

void Invoke::reject(std::string message) const {
  if (responder_) responder_->answer(false, Json(std::move(message)));
}

// ---- AppHandle ----------------------------------------------------------------------------------------

AppHandle::AppHandle(std::shared_ptr<AppCore> core) : core_(std::move(core)) {}

// The check holds only for this moment. The returned Window carries a label and does not keep the
// window open.
std::optional<Window> AppHandle::get_window(const std::string& label) const {
  if (!core_->has_window(label)) return std::nullopt;
  return Window(core_, label);
}

std::vector<std::string> AppHandle::window_labels() const { return core_->window_labels(); }

// Waits for the backend's verdict, so a Window is returned only after creation succeeded. The
// lambda copies the config because it may run on another thread.
Result<Window> AppHandle::create_window(const WindowConfig& config) const {
  Result<Unit> created =
      core_->call_on_main<Unit>([core = core_, config] { return core->backend().create_window(config); });
  if (!created.ok()) return failure(created.error());
  return Window(core_, config.label);
}

Status AppHandle::set_menu(const Menu& menu) const {
  return core_->call_on_main<Unit>([core = core_, menu] { return core->backend().set_menu(menu); });
}

void AppHandle::on_menu_event(MenuEventHandler handler) const { core_->set_menu_handler(std::move(handler)); }

void AppHandle::on_exit_requested(ExitRequestHandler handler) const {
  core_->set_exit_request_handler(std::move(handler));
}

// The empty target leaves the choice of windows to the event bus; emit_to passes a label instead.
void AppHandle::emit(const std::string& event, const Json& payload) const { core_->emit(event, payload, {}); }

void AppHandle::emit_to(const std::string& label, const std::string& event, const Json& payload) const {
  core_->emit(event, payload, label);
}

void AppHandle::spawn(std::function<void()> task) const { core_->spawn(std::move(task)); }

// When called on the main thread, fn runs immediately and has finished before this returns.
void AppHandle::run_on_main(std::function<void()> fn) const { core_->post(std::move(fn)); }

const Context& AppHandle::context() const { return core_->context(); }

const PackageInfo& AppHandle::package_info() const { return core_->context().package; }

// Ends the loop without asking the exit-request handler; request_exit is the variant that asks it
// first.
void AppHandle::exit(int code) const {
  core_->post([core = core_, code] { core->backend().quit(code); });
}

void AppHandle::request_exit(int code) const {
  core_->post([core = core_, code] { core->request_exit(code); });
}

// ---- Builder ------------------------------------------------------------------------------------------

struct Builder::State {
  std::string key;
  std::vector<CommandSet> sets;
  detail::Hooks hooks;
};

// Each Builder draws its own invoke key, and the process ends if none can be had, since the
// injected page script is built around that key.
Builder::Builder() : state_(std::make_unique<State>()) {
  std::optional<std::string> key = detail::draw_invoke_key();
  if (!key) {
    std::fprintf(stderr, "failed to read the invoke key from the entropy source\n");
    std::_Exit(1);
  }
  state_->key = std::move(*key);
}

// The destructor and moves are defined here because unique_ptr can destroy State only where the
// type is complete.
Builder::~Builder() = default;
Builder::Builder(Builder&&) noexcept = default;
Builder& Builder::operator=(Builder&&) noexcept = default;

// Order matters: page scripts are injected in this order, and the first set with a given name
// receives its commands.
Builder& Builder::plugin(CommandSet set) {
  state_->sets.push_back(std::move(set));
  return *this;
}

// Only one hook is kept, so a second call replaces the first. The window event and invoke handlers
// follow the same rule.
Builder& Builder::setup(SetupHook hook) {
  state_->hooks.setup = std::move(hook);
  return *this;
}

Builder& Builder::on_window_event(WindowEventHandler handler) {
  state_->hooks.window_event = std::move(handler);
  return *this;
}

Builder& Builder::invoke_handler(InvokeHandler handler) {
  state_->hooks.invoke = std::move(handler);
  return *this;
}

// Moves the key, sets and hooks out of the Builder, so a Builder can be run only once. The calling
// thread becomes the main thread.
Result<int> Builder::run(Context context) {
  AppCore::mark_main_thread();
  auto core = std::make_shared<AppCore>(std::move(state_->key), std::move(state_->sets),
                                        std::move(state_->hooks), std::move(context));
  // Decompress the assets while the toolkit starts and the windows are made, so that the first page load
  // finds them ready; the copy of the table shares what it keeps with the context's.
  std::thread([assets = core->context().assets] {
    // Results are ignored because filling the slots is the purpose. An entry that fails to decode
    // leaves its slot empty.
    for (std::string_view key : assets.keys()) (void)assets.get_kept(key);
  }).detach();
  Result<std::unique_ptr<detail::Backend>> backend = detail::make_platform_backend(core);
  if (!backend.ok()) return failure(backend.error());
  // The backend must be attached and running set before the loop starts, because on_ready creates
  // windows through the backend and the set-up hook may start workers that call back to the main
  // thread.
  core->attach_backend(std::move(backend.value()));
  core->set_running(true);
  Result<int> status = core->backend().run([core] { core->on_ready(); });
  // Workers waiting in call_on_main check this flag every 100 ms and give up with an error once it
  // is false.
  core->set_running(false);
  return status;
}

}  // namespace zelvo
