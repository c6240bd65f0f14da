/*
 * Answers the page's calls to native commands. The dispatcher first checks the name against a
 * fixed table, then whether the caller is local, and then picks a handler that resolves or rejects
 * the invoke. Starting the service and opening a window are handed to spawn, with the reply given
 * inside the spawned work; the other commands reply within the dispatcher's own call.
 */
#include "commands/app_invoke_handler.h"

#include <array>

#include "closing/main_close.h"
#include "commands/native_window.h"
#include "menu/app_menu.h"
#include "screenshot_slot.h"
#include "service/backend_port.h"
#include "service/probe_backend.h"
#include "service/start_backend.h"
#include "zelvo/app.h"

namespace quorvel::shell {
namespace {

// Keep this in step with the chain in app_invoke_handler: a name listed here without a branch
// there falls into the last else and is handled as answer_close_request.
constexpr std::array<std::string_view, 7> kNativeCommands = {
    "get_port",
    "check_backend",
    "open_settings",
    "start_backend_cmd",
    "open_native_window",
    "automation_screenshot_data",
    "answer_close_request",
};

void open_settings(const zelvo::Invoke& invoke) {
  zelvo::Result<zelvo::Window> window = invoke.window();
  if (!window.ok() || !window->is_single_page())
    return invoke.reject("current webview is not a WebviewWindow");
  (void)window->eval(
      OPEN_SETTINGS_SCRIPT);  // the event is raised in the calling window; failures are ignored
  invoke.resolve();
}

void start_backend_cmd(const zelvo::Invoke& invoke) {
  // The lambda holds its own copy of the invoke, so the reply does not depend on the caller's
  // reference still being valid when the work runs.
  invoke.app().spawn([invoke] {
    service::BackendError error = service::start_backend();
    if (error) return invoke.reject(*error);
    invoke.resolve();
  });
}

void open_native_window(const zelvo::Invoke& invoke) {
  invoke.app().spawn([invoke] {
    zelvo::Result<std::string> url = invoke.arg<std::string>("url");
    if (!url.ok()) return invoke.reject(url.error());
    zelvo::Result<std::string> title = invoke.arg<std::string>("title");
    if (!title.ok()) return invoke.reject(title.error());
    // The time goes into the window's label, and the config holds the URL as GLib writes it back,
    // not the raw argument.
    zelvo::Result<zelvo::WindowConfig> config = native_window_config(*url, *title, unix_time_ms());
    if (!config.ok()) return invoke.reject(config.error());
    zelvo::Result<zelvo::Window> window = invoke.app().create_window(*config);
    if (!window.ok()) return invoke.reject("Failed to create window: " + window.error());
    invoke.resolve();
  });
}

void automation_screenshot_data(const zelvo::Invoke& invoke) {
  zelvo::Result<std::string> data = invoke.arg<std::string>("data");
  if (!data.ok()) return invoke.reject(data.error());
  automation::put_screenshot(std::move(data.value()));
  invoke.resolve();
}

// The page in "main" says what the user chose after it asked whether it may close.
void answer_close_request(const zelvo::Invoke& invoke) {
  if (invoke.window_label() != "main")
    return invoke.reject("answer_close_request is answered by the main window");
  zelvo::Result<bool> close = invoke.arg<bool>("close");
  if (!close.ok()) return invoke.reject(close.error());
  // Resolve before passing the answer on: with true, answer_main_close can destroy this window or
  // exit the application during the call, and the page might then get no reply.
  invoke.resolve();
  answer_main_close(*close);
}

}  // namespace

bool is_native_command(std::string_view name) {
  for (std::string_view known : kNativeCommands) {
    if (name == known) return true;
  }
  return false;
}

bool app_invoke_handler(zelvo::Invoke& invoke) {
  const std::string& name = invoke.command();
  // False means the name is not ours; true means the invoke was taken, even when it ends in a
  // rejection.
  if (!is_native_command(name)) return false;
  // The framework refuses application commands from remote pages before they reach us; check again so a
  // change there can never let a remote page run these.
  if (!invoke.is_local()) {
    invoke.reject(name + " not allowed on remote pages");
    return true;
  }
  if (name == "get_port") {
    invoke.resolve(service::read_backend_port());
  } else if (name == "check_backend") {
    invoke.resolve(service::probe_backend(service::read_backend_port()));
  } else if (name == "open_settings") {
    open_settings(invoke);
  } else if (name == "start_backend_cmd") {
    start_backend_cmd(invoke);
  } else if (name == "open_native_window") {
    open_native_window(invoke);
  } else if (name == "automation_screenshot_data") {
    automation_screenshot_data(invoke);
  } else {
    answer_close_request(invoke);
  }
  return true;
}

}  // namespace quorvel::shell
