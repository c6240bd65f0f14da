// Before the main window goes (the window manager's close, Close Window, Quit) the page in it is asked
// whether it may: it can hold unsaved work and ask the user first. The page answers at once: "yes", or
// "not yet, I am asking", and then later with the user's choice. A page that does not answer within the
// deadline, or cannot (not loaded, crashed, gone), does not keep the window.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "zelvo/json.h"
#include "zelvo/result.h"

namespace quorvel::shell {

// Evaluated in "main". Its value is true when the page may go now, false when it asks the user and
// answers later through `answer_close_request`. A page without the function may always go.
inline constexpr const char* CLOSE_QUESTION_SCRIPT =
    "(() => { const ask = window.__QUORVEL_CLOSE_REQUEST__;"
    " return typeof ask === 'function' ? ask() !== false : true; })()";

// How long the page has for its first answer: long enough for a busy page, short for a hung one.
inline constexpr std::chrono::milliseconds CLOSE_ANSWER_DEADLINE{5000};

// What the user wants to end: the main window, or the whole application.
enum class Leave { CloseMain, Quit };

// What the question does in the world, so that its rules run without a window.
struct CloseQuestionOps {
  // Evaluates the script in "main"; `done` gets its value, or an error by the deadline at the latest.
  std::function<void(const std::string& script, std::chrono::milliseconds deadline,
                     std::function<void(zelvo::Result<zelvo::Json>)> done)>
      ask_page;
  std::function<void()> close_main;
  std::function<void()> quit;
  // One line on standard error.
  std::function<void(const std::string&)> warn;
};

// One question at a time, on the main thread.
class CloseQuestion {
 public:
  explicit CloseQuestion(CloseQuestionOps ops);

  // The user wants to leave: asks the page, unless its first answer to an earlier request is still on
  // its way. Quit outweighs closing the window while both wait.
  void request(Leave leave);

  // The page's later answer, once the user chose: true lets the waiting request go ahead, false drops
  // it. Nothing happens when nothing waits.
  void answer(bool close);

 private:
  enum class State { Idle, Asking, Waiting };

  void page_answered(unsigned turn, const zelvo::Result<zelvo::Json>& answer);
  void go_ahead();

  CloseQuestionOps ops_;
  State state_ = State::Idle;
  Leave leave_ = Leave::CloseMain;
  unsigned turn_ = 0;
};

}  // namespace quorvel::shell
