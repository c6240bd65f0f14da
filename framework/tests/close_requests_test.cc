// What a shell needs to ask its page before a window goes: a close request that can be held, a quit that
// can be held, a destroy that does not ask, and scripts whose value (or why there is none: a throw, a
// hung page, a crashed one) comes back by a deadline. Needs a display.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "page_fixture.h"
#include "zelvo/app.h"
#include "zelvo/global_api.h"

namespace zelvo {
namespace {

const char* kPage = R"html(<!doctype html><html><head><title>asked</title></head><body><script>
window.__ZELVO__.core.invoke('ready', {});
</script></body></html>)html";

// What the window-event and command handlers saw, on the main thread, read from the test's thread.
struct Seen {
  std::mutex mutex;
  bool ready = false;
  std::vector<WindowEventKind> events;

  bool wait(const std::function<bool(Seen&)>& done) {
    return testing::wait_until([&] {
      std::lock_guard lock(mutex);
      return done(*this);
    });
  }
};

// Ends this process's web processes as a crash would; true once they are gone.
bool crash_web_processes() {
  namespace fs = std::filesystem;
  std::vector<pid_t> killed;
  for (const fs::directory_entry& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream children(task.path() / "children");
    for (pid_t pid; children >> pid;) {
      std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
      std::string name;
      std::getline(comm, name);
      if (name.rfind("WebKitWebProces", 0) == 0 && ::kill(pid, SIGKILL) == 0) killed.push_back(pid);
    }
  }
  return !killed.empty() && testing::wait_until([&] {
    return std::none_of(killed.begin(), killed.end(), [](pid_t pid) {
      std::ifstream status("/proc/" + std::to_string(pid) + "/status");
      std::string line;
      while (std::getline(status, line)) {
        if (line.rfind("State:", 0) == 0) return line.find('Z') == std::string::npos;
      }
      return false;
    });
  });
}

// Runs `fn` on the main loop and waits for what it reports.
template <class T>
std::optional<T> on_main(const AppHandle& app, std::function<void(std::function<void(T)>)> fn) {
  auto promise = std::make_shared<std::promise<T>>();
  std::future<T> future = promise->get_future();
  app.run_on_main([fn, promise] { fn([promise](T value) { promise->set_value(std::move(value)); }); });
  if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) return std::nullopt;
  return future.get();
}

// The value of a script evaluated in "main", as JSON text, or "error: ..." with why there is none.
std::string answer_of(const AppHandle& app, const std::string& script, std::chrono::milliseconds deadline) {
  std::optional<std::string> text = on_main<std::string>(app, [app, script, deadline](auto report) {
    app.get_window("main")->eval_with_answer(script, deadline, [report](Result<Json> answer) {
      report(answer.ok() ? answer->dump() : "error: " + answer.error());
    });
  });
  return text.value_or("no callback");
}

TEST(CloseRequests, HeldClosesAndQuitsAndAnsweredScripts) {
  testing::ScopedWebData web_data;
  testing::FixtureTable assets(std::map<std::string, std::string>{{"/index.html", kPage}});
  Context context = testing::page_context(assets, "Zelvo Close");

  Seen seen;
  int exit_requests = 0;
  std::map<std::string, std::string> answers;
  bool held_close = false, held_quit = false;

  Builder builder;
  builder.on_window_event([&](Window&, const WindowEvent& event) {
    std::lock_guard lock(seen.mutex);
    seen.events.push_back(event.kind);
    if (event.kind == WindowEventKind::CloseRequested) event.prevent_close();
  });
  builder.invoke_handler([&](Invoke& invoke) {
    if (invoke.command() != "ready") return false;
    std::lock_guard lock(seen.mutex);
    seen.ready = true;
    invoke.resolve();
    return true;
  });
  builder.setup([&](AppHandle& app) -> Status {
    app.on_exit_requested([&](AppHandle&, const ExitRequest& request) {
      ++exit_requests;
      request.prevent_exit();
    });
    std::thread([app, &seen, &answers, &held_close, &held_quit] {
      if (!seen.wait([](Seen& s) { return s.ready; })) return app.exit(1);
      answers["value"] = answer_of(app, "({ a: 1, b: [true, null] })", std::chrono::seconds(10));
      answers["undefined"] = answer_of(app, "undefined", std::chrono::seconds(10));
      answers["throws"] = answer_of(app, "throw new Error('boom')", std::chrono::seconds(10));

      // The window manager's close, held by the handler: the window stays.
      (void)app.get_window("main")->close();
      seen.wait(
          [](Seen& s) { return !s.events.empty() && s.events.back() == WindowEventKind::CloseRequested; });
      held_close = on_main<bool>(app, [app](auto report) {
                     report(app.get_window("main").has_value());
                   }).value_or(false);
      // Quit, held by its handler: the loop goes on.
      app.request_exit(0);
      held_quit = on_main<bool>(app, [app](auto report) {
                    report(app.get_window("main").has_value());
                  }).value_or(false);

      // A page that never finishes its script does not keep the caller waiting past the deadline.
      answers["hung"] = answer_of(app, "while (true) {}", std::chrono::milliseconds(500));
      // Nor does a page whose process has crashed.
      answers["crashed"] =
          crash_web_processes() ? answer_of(app, "1", std::chrono::seconds(20)) : "not crashed";
      // Destroying asks nobody; the last window gone ends the loop.
      (void)app.get_window("main")->destroy();
    }).detach();
    return success();
  });
  Result<int> status = builder.run(std::move(context));
  ASSERT_TRUE(status.ok()) << status.error();

  EXPECT_EQ(answers["value"], R"({"a":1,"b":[true,null]})");
  EXPECT_EQ(answers["undefined"], "null");
  EXPECT_NE(answers["throws"].find("error: "), std::string::npos) << answers["throws"];
  EXPECT_EQ(answers["hung"], "error: no answer within the deadline");
  EXPECT_EQ(answers["crashed"].rfind("error: ", 0), 0u) << answers["crashed"];
  EXPECT_TRUE(held_close);
  EXPECT_TRUE(held_quit);
  EXPECT_EQ(exit_requests, 1);
  std::lock_guard lock(seen.mutex);
  EXPECT_EQ(std::count(seen.events.begin(), seen.events.end(), WindowEventKind::CloseRequested), 1);
  EXPECT_EQ(seen.events.back(), WindowEventKind::Destroyed);
}

}  // namespace
}  // namespace zelvo
