/*
 * Replays scripted steps against a CloseQuestion whose surroundings are all fakes. Each table row
 * gives a sequence of requests and answers, and a fresh World records how often the page was asked
 * and what was closed, quit or warned about. The page's first answers are queued instead of
 * delivered, so a row decides when each one arrives and can put a user's choice or a second
 * request ahead of it. After the last step both records are compared with the row.
 */
#include "closing/close_question.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace quorvel::shell {
namespace {

// A page whose first answers the test gives by hand, in the order they were asked for.
struct World {
  // A page step takes the front callback, so a row with two requests answers the older question
  // first.
  std::deque<std::function<void(zelvo::Result<zelvo::Json>)>> asked;
  std::vector<std::string> done;  // "close", "quit" and warnings, in order
  int asks = 0;

  // The callbacks capture this, so the World must stay in place and outlive the CloseQuestion that
  // uses them; declaring it first in the loop ensures that.
  CloseQuestionOps ops() {
    CloseQuestionOps ops;
    ops.ask_page = [this](const std::string& script, std::chrono::milliseconds deadline, auto answer) {
      EXPECT_EQ(script, CLOSE_QUESTION_SCRIPT);
      EXPECT_EQ(deadline, CLOSE_ANSWER_DEADLINE);
      ++asks;
      asked.push_back(std::move(answer));
    };
    ops.close_main = [this] { done.push_back("close"); };
    ops.quit = [this] { done.push_back("quit"); };
    ops.warn = [this](const std::string& line) { done.push_back("warn: " + line); };
    return ops;
  }
};

// Steps: "close" and "quit" are the user's requests; "page yes", "page asks" and "page fails" the page's
// first answer to the oldest question; "user yes" and "user no" the page's answer after the user chose.
struct Case {
  const char* name;
  std::vector<std::string> steps;
  int asks;
  std::vector<std::string> done;
};

TEST(CloseQuestion, TheWindowGoesOnlyWhenThePageLetsItOrCannotAnswer) {
  // The text in brackets is the message the "page fails" step hands to zelvo::failure, so the two
  // must change together.
  const std::string failed =
      "warn: The page did not answer whether it may close (no answer within the deadline); closing";
  const Case cases[] = {
      {"a page with nothing to keep lets the window go", {"close", "page yes"}, 1, {"close"}},
      {"quit ends the application", {"quit", "page yes"}, 1, {"quit"}},
      {"the window waits for the user's save", {"close", "page asks"}, 1, {}},
      {"and goes when the user has chosen", {"close", "page asks", "user yes"}, 1, {"close"}},
      {"Cancel keeps it, and a stray answer later changes nothing",
       {"close", "page asks", "user no", "user yes"},
       1,
       {}},
      {"a page that does not answer in time, or has crashed, does not keep it",
       {"close", "page fails"},
       1,
       {failed, "close"}},
      {"a second press while the first answer is on its way asks once",
       {"close", "close", "page yes"},
       1,
       {"close"}},
      {"a press while the user is asked asks again: a page gone since then lets it go",
       {"close", "page asks", "close", "page fails"},
       2,
       {failed, "close"}},
      {"Quit while the user is asked about closing the window quits",
       {"close", "page asks", "quit", "page asks", "user yes"},
       2,
       {"quit"}},
      {"the user's choice before the first answer counts; the late first answer is dropped",
       {"close", "user yes", "page asks"},
       1,
       {"close"}},
      {"an answer nobody asked for does nothing", {"user yes"}, 0, {}},
  };
  for (const Case& c : cases) {
    World world;
    CloseQuestion question(world.ops());
    for (const std::string& step : c.steps) {
      if (step == "close") {
        question.request(Leave::CloseMain);
      } else if (step == "quit") {
        question.request(Leave::Quit);
      } else if (step.rfind("page ", 0) == 0) {
        // An empty queue ends the whole test here, since front() on an empty deque is undefined.
        ASSERT_FALSE(world.asked.empty()) << c.name;
        // The callback is moved out first because pop_front destroys the element.
        auto answer = std::move(world.asked.front());
        world.asked.pop_front();
        if (step == "page yes") answer(zelvo::Json(true));
        if (step == "page asks") answer(zelvo::Json(false));
        if (step == "page fails") answer(zelvo::failure("no answer within the deadline"));
      } else {
        // Every step not matched above lands here, so a misspelt one counts as "user no".
        question.answer(step == "user yes");
      }
    }
    EXPECT_EQ(world.asks, c.asks) << c.name;
    EXPECT_EQ(world.done, c.done) << c.name;
  }
}

}  // namespace
}  // namespace quorvel::shell
