/*
 * Connects one process-wide CloseQuestion to the application's windows and exit. While "main"
 * exists, its close event and an exit request are cancelled first and turned into request(); the
 * question later calls back into close_main or quit, which do the real leaving. The install
 * function must run first, since the other two do nothing while question() is null.
 */
#include "closing/main_close.h"

#include <iostream>
#include <memory>

#include "closing/close_question.h"

namespace quorvel::shell {
namespace {

// Used on the main thread only, from set-up on.
std::unique_ptr<CloseQuestion>& question() {
  static std::unique_ptr<CloseQuestion> instance;
  return instance;
}

}  // namespace

void install_main_close_question(zelvo::AppHandle& app) {
  CloseQuestionOps ops;
  ops.ask_page = [app](const std::string& script, std::chrono::milliseconds deadline,
                       std::function<void(zelvo::Result<zelvo::Json>)> done) {
    std::optional<zelvo::Window> main = app.get_window("main");
    // Reporting a failure counts as no answer, so page_answered warns and goes ahead instead of
    // waiting for a window that no longer exists.
    if (!main) return done(zelvo::failure("the main window is gone"));
    main->eval_with_answer(script, deadline, std::move(done));
  };
  ops.close_main = [app] {
    if (std::optional<zelvo::Window> main = app.get_window("main")) (void)main->destroy();
  };
  ops.quit = [app] { app.exit(0); };
  ops.warn = [](const std::string& line) { std::cerr << line << std::endl; };
  question() = std::make_unique<CloseQuestion>(std::move(ops));

  app.on_exit_requested([](zelvo::AppHandle& app, const zelvo::ExitRequest& request) {
    // With no "main" there is no page to ask, so the exit proceeds untouched.
    if (!question() || !app.get_window("main")) return;
    request.prevent_exit();
    question()->request(Leave::Quit);
  });
}

void hold_main_close_request(zelvo::Window& window, const zelvo::WindowEvent& event) {
  if (event.kind != zelvo::WindowEventKind::CloseRequested || window.label() != "main" || !question()) return;
  event.prevent_close();
  question()->request(Leave::CloseMain);
}

void answer_main_close(bool close) {
  if (question()) question()->answer(close);
}

}  // namespace quorvel::shell
