/*
 * Wires up the application at start: it launches the automation server on its own thread,
 * evaluates a script in the main window, then installs the menu, its event handler and the close
 * question. The server thread gets an evaluator built here, which looks the window up again for
 * each script. A menu that fails to build or install ends the set-up with that error, before the
 * handlers are registered.
 */
#include "setup_app.h"

#include <iostream>
#include <thread>

#include "closing/main_close.h"
#include "disable_autocomplete_script.h"
#include "menu/app_menu.h"

namespace quorvel::shell {

automation::EvaluateInMain main_window_evaluator(zelvo::AppHandle app) {
  // The handle is captured by value because the lambda outlives this call on the detached thread.
  return [app](const std::string& script) {
    using Status = automation::EvalOutcome::Status;
    std::optional<zelvo::Window> main = app.get_window("main");
    if (!main || !main->is_single_page()) return automation::EvalOutcome{Status::kNoMainWindow, {}};
    zelvo::Status handed_over = main->eval(script);
    if (!handed_over.ok()) return automation::EvalOutcome{Status::kFailed, handed_over.error()};
    return automation::EvalOutcome{};
  };
}

zelvo::Status setup_app(zelvo::AppHandle& app) {
  // Said before the server's thread starts, so that its "listening" line always comes after.
  std::cout << "[Automation] Plugin initialized - HTTP server starting on port "
            << automation::AUTOMATION_PORT << std::endl;
  std::thread([evaluate = main_window_evaluator(app)] {
    automation::start_automation_server(evaluate);
  }).detach();

  if (std::optional<zelvo::Window> main = app.get_window("main"); main && main->is_single_page()) {
    (void)main->eval(DISABLE_AUTOCOMPLETE_SCRIPT);  // a failed evaluation is ignored
  }

  zelvo::Result<zelvo::Menu> menu = build_app_menu();
  if (!menu.ok()) return zelvo::failure(menu.error());
  if (zelvo::Status installed = app.set_menu(*menu); !installed.ok()) return installed;
  app.on_menu_event(handle_menu_event);
  install_main_close_question(app);
  return zelvo::success();
}

}  // namespace quorvel::shell
