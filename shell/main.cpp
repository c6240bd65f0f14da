// Quorvel's entry point: make sure the workspace service runs, then assemble and run the application.
#include <iostream>

#include "closing/main_close.h"
#include "commands/app_invoke_handler.h"
#include "context_thread.h"
#include "service/backend_process.h"
#include "service/start_backend.h"
#include "service/window_event.h"
#include "setup_app.h"
#include "signals/stop_signals.h"
#include "zelvo/app.h"
#include "zelvo/sets.h"

// The order matters: stop signals are noted before the service starts, the service is tried before
// any window exists, and the setup callback then ties stop signals to the application. Returns 0
// after an early stop, 1 when the framework reports an error, otherwise the application's own
// status.
int main() {
  quorvel::shell::note_stop_signals_during_startup();
  quorvel::service::StartBackendOptions startup;
  startup.pause_between_attempts = quorvel::shell::sleep_unless_stop_signal;
  quorvel::service::BackendError error = quorvel::service::start_backend(startup);
  // Tested before the error, so a start cut short by a signal ends without the warning below.
  if (quorvel::shell::stop_signal_noted()) {
    // Ended while waiting for the service: no window exists yet, so stop the child here.
    quorvel::service::stop_backend_child();
    return 0;
  }
  // A service that failed to start is not fatal: the application still opens, and a page can try
  // again with start_backend_cmd.
  if (error) std::cerr << "Warning: " << *error << std::endl;

  zelvo::Builder builder;
  builder.plugin(zelvo::sets::shell())
      .plugin(zelvo::sets::process())
      .plugin(zelvo::sets::dialog())
      .plugin(zelvo::sets::fs())
      .plugin(zelvo::sets::http())
      .setup([](zelvo::AppHandle& app) {
        quorvel::shell::quit_on_stop_signals(app);
        return quorvel::shell::setup_app(app);
      })
      .on_window_event([](zelvo::Window& window, const zelvo::WindowEvent& event) {
        quorvel::shell::hold_main_close_request(window, event);
        quorvel::service::handle_window_event(window, event);
      })
      .invoke_handler(quorvel::shell::app_invoke_handler);

  zelvo::Context context = quorvel::shell::build_context_on_thread();
  zelvo::Result<int> status = builder.run(std::move(context));
  if (!status.ok()) {
    std::cerr << "error while running zelvo application: " << status.error() << std::endl;
    return 1;
  }
  return status.value();
}
