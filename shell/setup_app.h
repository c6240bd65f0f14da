// The set-up hook: the automation thread, the auto-complete script in "main", and the application menu.
#pragma once

#include "automation_server.h"
#include "zelvo/app.h"

namespace quorvel::shell {

zelvo::Status setup_app(zelvo::AppHandle& app);

// Hands scripts from the automation thread to the page of "main".
automation::EvaluateInMain main_window_evaluator(zelvo::AppHandle app);

}  // namespace quorvel::shell
