// Named windows that a page opens again, and windows moved by a drag region of their page. Needs a
// display and xdotool.
#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <regex>
#include <string>
#include <thread>

#include "page_fixture.h"
#include "zelvo/app.h"
#include "zelvo/global_api.h"
#include "zelvo/sets.h"

namespace zelvo {
namespace {

const char* kMainPage = R"html(<!doctype html><html><head><title>opener</title></head><body><script>
window.__ZELVO__.core.invoke('ready', {});
</script></body></html>)html";

// A header that moves the window: its caption is a drag handle, its button is not.
const char* kPopupPage = R"html(<!doctype html><html><head><title>Moving</title><style>
body { margin: 0; }
#caption { position: absolute; left: 0; top: 0; width: 200px; height: 32px; }
#button { position: absolute; left: 300px; top: 0; width: 300px; height: 32px; }
</style></head><body>
<div data-zelvo-drag-region><span id="caption">Caption</span><button id="button">Button</button></div>
<script>
const z = window.__ZELVO__.core;
document.getElementById('button').addEventListener('click', () => z.invoke('clicked', {}));
z.invoke('plugin:window|get_all_windows', {}).then((labels) => z.invoke('loaded', {
  query: location.search, label: window.__ZELVO_INTERNALS__.metadata.currentWindow.label, labels,
}));
</script></body></html>)html";

struct Seen {
  std::mutex mutex;
  bool ready = false;
  int clicks = 0;
  std::vector<Json> loads;
  template <class F>
  bool check(F f) {
    std::lock_guard lock(mutex);
    return f(*this);
  }
};

bool wait_for(Seen& seen, const std::function<bool(Seen&)>& done) {
  for (int round = 0; round < 300; ++round) {
    if (seen.check(done)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

std::string run(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
  }
  return out;
}

// The window's position on the screen, as "x,y".
std::string position(const std::string& id) {
  std::smatch match;
  const std::string geometry = run("xdotool getwindowgeometry --shell " + id);
  if (!std::regex_search(geometry, match, std::regex("X=(-?\\d+)\\s+Y=(-?\\d+)"))) return "?";
  return match[1].str() + "," + match[2].str();
}

// Presses the primary button at (x, y) of the window, moves the pointer by (80, 50) in steps, lets go.
void drag(const std::string& id, int x, int y) {
  run("xdotool mousemove --window " + id + " " + std::to_string(x) + " " + std::to_string(y) +
      " sleep 0.2 mousedown 1 sleep 0.3");
  for (int step = 0; step < 5; ++step) run("xdotool mousemove_relative -- 16 10 sleep 0.05");
  run("xdotool sleep 0.2 mouseup 1 sleep 0.5");
}

TEST(WindowMoves, NamedWindowsAreReusedAndDragRegionsMoveTheirWindow) {
  testing::ScopedWebData web_data;
  testing::FixtureTable assets(
      std::map<std::string, std::string>{{"/index.html", kMainPage}, {"/popup.html", kPopupPage}});
  Context context = testing::page_context(assets, "Opener");
  context.capability.commands["plugin:window|get_all_windows"].push_back(CapabilityEntry{});

  Seen seen;
  std::string before_caption, after_caption, after_button;
  Builder builder;
  builder.setup([&](AppHandle& app) -> Status {
    std::thread([app, &seen, &before_caption, &after_caption, &after_button] {
      wait_for(seen, [](Seen& s) { return s.ready; });
      (void)app.get_window("main")->eval("window.open('/popup?n=1', 'terminal-x', 'width=500,height=300');");
      wait_for(seen, [](Seen& s) { return s.loads.size() == 1; });
      // The same name again: the window of that name shows the new address; no second window opens.
      (void)app.get_window("main")->eval("window.open('/popup?n=2', 'terminal-x', 'width=500,height=300');");
      wait_for(seen, [](Seen& s) { return s.loads.size() == 2; });
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      const std::string id = run("xdotool search --onlyvisible --name '^Moving$' | head -n 1");
      const std::string window = id.substr(0, id.find('\n'));
      if (!window.empty()) {
        before_caption = position(window);
        drag(window, 50, 16);
        after_caption = position(window);
        drag(window, 350, 16);
        after_button = position(window);
        run("xdotool mousemove --window " + window + " 360 16 sleep 0.2 click 1 sleep 0.5");
      }
      app.exit(0);
    }).detach();
    return success();
  });
  builder.invoke_handler([&](Invoke& invoke) {
    std::lock_guard lock(seen.mutex);
    if (invoke.command() == "ready") {
      seen.ready = true;
    } else if (invoke.command() == "loaded") {
      seen.loads.push_back(invoke.args());
    } else if (invoke.command() == "clicked") {
      ++seen.clicks;
    } else {
      return false;
    }
    invoke.resolve();
    return true;
  });
  Result<int> status = builder.run(std::move(context));
  ASSERT_TRUE(status.ok()) << status.error();

  std::lock_guard lock(seen.mutex);
  ASSERT_EQ(seen.loads.size(), 2u);
  EXPECT_EQ(seen.loads[0]["query"], "?n=1");
  EXPECT_EQ(seen.loads[1]["query"], "?n=2");
  EXPECT_EQ(seen.loads[0]["label"], "terminal-x");
  EXPECT_EQ(seen.loads[1]["label"], "terminal-x");
  EXPECT_EQ(seen.loads[1]["labels"], Json({"main", "terminal-x"}));

  // Dragged by its caption the window follows the pointer; dragged by its button it stays, and a
  // click on the button is the page's.
  ASSERT_NE(before_caption, "?");
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ASSERT_EQ(std::sscanf(before_caption.c_str(), "%d,%d", &x0, &y0), 2);
  ASSERT_EQ(std::sscanf(after_caption.c_str(), "%d,%d", &x1, &y1), 2) << after_caption;
  EXPECT_EQ(x1 - x0, 80) << before_caption << " -> " << after_caption;
  EXPECT_EQ(y1 - y0, 50) << before_caption << " -> " << after_caption;
  EXPECT_EQ(after_button, after_caption);
  EXPECT_EQ(seen.clicks, 1);
}

}  // namespace
}  // namespace zelvo
