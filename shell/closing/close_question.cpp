#include "closing/close_question.h"

namespace quorvel::shell {

CloseQuestion::CloseQuestion(CloseQuestionOps ops) : ops_(std::move(ops)) {}

void CloseQuestion::request(Leave leave) {
  if (state_ == State::Idle) {
    leave_ = leave;
  } else if (leave == Leave::Quit) {
    leave_ = Leave::Quit;
  }
  if (state_ == State::Asking) return;
  // Idle, or waiting for the user: a page that is still there says again that it is asking.
  state_ = State::Asking;
  const unsigned turn = ++turn_;
  ops_.ask_page(CLOSE_QUESTION_SCRIPT, CLOSE_ANSWER_DEADLINE,
                [this, turn](zelvo::Result<zelvo::Json> answer) { page_answered(turn, answer); });
}

void CloseQuestion::page_answered(unsigned turn, const zelvo::Result<zelvo::Json>& answer) {
  // A later request asked again, or the user's answer came first.
  if (turn != turn_ || state_ != State::Asking) return;
  if (!answer.ok()) {
    ops_.warn("The page did not answer whether it may close (" + answer.error() + "); closing");
    return go_ahead();
  }
  if (answer->is_boolean() && !answer->get<bool>()) {
    state_ = State::Waiting;
    return;
  }
  go_ahead();
}

void CloseQuestion::answer(bool close) {
  if (state_ == State::Idle) return;
  if (close) return go_ahead();
  state_ = State::Idle;
  ++turn_;  // a first answer still on its way belongs to nothing now
}

void CloseQuestion::go_ahead() {
  const Leave leave = leave_;
  state_ = State::Idle;
  ++turn_;
  leave == Leave::Quit ? ops_.quit() : ops_.close_main();
}

}  // namespace quorvel::shell
