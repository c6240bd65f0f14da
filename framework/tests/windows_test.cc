// Windows opened by pages, page events between windows, window titles, closing, and keys that reach the
// page before the menu's accelerators. Needs a display and xdotool.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "page_fixture.h"
#include "zelvo/app.h"
#include "zelvo/global_api.h"
#include "zelvo/sets.h"

namespace zelvo {
namespace {

// The order of the awaits matters: the popup is asked for its title and reported before close-now
// tells it to go. `ready` is sent only once the listener is registered, so no popup can speak too
// early. Pressing Control alone also raises keydown with ctrlKey set, which is why that key is
// skipped.
const char* kMainPage = R"html(<!doctype html><html><head><title>main page</title></head><body><script>
const z = window.__ZELVO__.core, page = window.__ZELVO_INTERNALS__;
document.addEventListener('keydown', (e) => {
  if (!e.ctrlKey || e.key === 'Control') return;
  if (e.key === 'r') e.preventDefault();  // the page keeps Ctrl+R for itself
  z.invoke('key', { key: e.key });
});
const listen = (name, fn) => z.invoke('plugin:event|listen', { event: name, handler: page.listen(name, fn) });
listen('from-popup', async (e) => {
  const title = await z.invoke('plugin:window|title', { label: e.payload.label });
  await z.invoke('report', { popup: e.payload, popupTitle: title, label: page.metadata.currentWindow.label });
  await z.invoke('plugin:event|emit_to', { target: e.payload.label, event: 'close-now', payload: null });
}).then(() => z.invoke('ready'));
</script></body></html>)html";

// It listens for close-now before it emits from-popup, because the main page answers that event by
// closing it. The title is set first, so it has already changed when the main page asks for it.
const char* kPopupPage = R"html(<!doctype html><html><head><title>popup</title></head><body><script>
const z = window.__ZELVO__.core, page = window.__ZELVO_INTERNALS__;
document.title = 'Terminal: T';
const label = page.metadata.currentWindow.label;
z.invoke('plugin:event|listen', { event: 'close-now', handler: page.listen('close-now', () => {
  z.invoke('plugin:window|close', {});
}) }).then(() => z.invoke('plugin:event|emit', { event: 'from-popup', payload: { label, opener: !!window.opener } }));
</script></body></html>)html";

// Written by the app's callbacks and polled by the thread that drives the test. A null Json or an
// empty list means that nothing has come in yet.
struct Seen {
  std::mutex mutex;
  bool ready = false;
  Json report;
  Json unticketed;
  std::vector<std::string> keys;
  std::vector<std::string> menu;
  // Labels are kept rather than windows, so an entry can still be read after its window is
  // destroyed.
  std::vector<std::pair<std::string, WindowEventKind>> window_events;
  // Runs f with the mutex held, so f must not lock it again.
  template <class F>
  bool check(F f) {
    std::lock_guard lock(mutex);
    return f(*this);
  }
};

// A file that does not exist yet counts as 0 lines, because the first getline fails at once.
int opened_lines(const std::filesystem::path& file) {
  std::ifstream in(file);
  int n = 0;
  for (std::string line; std::getline(in, line);) ++n;
  return n;
}

// 300 rounds of 100 ms give up after about 30 s. The sleep is outside the lock, so the callbacks
// can write between two looks.
bool wait_for(Seen& seen, const std::function<bool(Seen&)>& done) {
  for (int round = 0; round < 300; ++round) {
    if (seen.check(done)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// A detached thread leads the app through the steps, waiting for the trace of each in `seen`
// before the next: page ready, popup refused without a ticket, popup opened and closed, keys
// pressed, addresses opened, exit. The checks follow once run has returned.
TEST(Windows, PopupsEventsTitlesAndKeys) {
  testing::ScopedWebData web_data;
  testing::FixtureTable assets(
      std::map<std::string, std::string>{{"/index.html", kMainPage}, {"/popup.html", kPopupPage}});
  Context context = testing::page_context(assets, "Zelvo Keys");
  for (const char* command : {"plugin:event|listen", "plugin:event|emit", "plugin:event|emit_to",
                              "plugin:window|title", "plugin:window|close"}) {
    context.capability.commands[command].push_back(CapabilityEntry{});
  }

  Seen seen;
  bool finished = false;
  // A stand-in for xdg-open that writes down what it was asked to open.
  const std::filesystem::path bin =
      std::filesystem::temp_directory_path() / ("zelvo-bin-" + std::to_string(getpid()));
  const std::filesystem::path opened = bin / "opened.txt";
  std::filesystem::create_directories(bin);
  // Each call appends the argument count, a bar and the first argument, so opening x writes 1|x.
  // The temporary stream closes at the end of the statement, so the script is complete before
  // anything can start it.
  std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" << opened.string()
                                  << "'\n";
  std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
  setenv("PATH", (bin.string() + ":" + getenv("PATH")).c_str(), 1);
  context.config.shell_open = true;
  context.capability.commands["plugin:shell|open"].push_back(CapabilityEntry{});

  Builder builder;
  builder.plugin(sets::shell());
  builder.on_window_event([&](Window& window, const WindowEvent& event) {
    std::lock_guard lock(seen.mutex);
    seen.window_events.emplace_back(window.label(), event.kind);
  });
  builder.setup([&](AppHandle& app) -> Status {
    std::vector<MenuItem> items;
    // Ctrl+R and Ctrl+K belong to menu items, while Ctrl+J, which the test also presses, belongs
    // to none. That gives one key the page keeps, one it leaves to the menu and one that only the
    // page sees.
    for (auto [id, accel] : std::vector<std::pair<const char*, const char*>>{{"reload", "CmdOrCtrl+R"},
                                                                             {"other", "CmdOrCtrl+K"}}) {
      Result<MenuItem> item = MenuItem::custom(id, id, accel);
      if (!item.ok()) return failure(item.error());
      items.push_back(item.value());
    }
    Result<MenuItem> view = MenuItem::submenu("View", items);
    if (!view.ok()) return failure(view.error());
    if (Status s = app.set_menu(Menu{{view.value()}}); !s.ok()) return s;
    app.on_menu_event([&](AppHandle&, const MenuEvent& event) {
      std::lock_guard lock(seen.mutex);
      seen.menu.push_back(event.id);
    });
    std::thread([app, &seen, &finished, opened] {
      // Scripts evaluated by the shell count as a user gesture, so window.open is not blocked.
      if (wait_for(seen, [](Seen& s) { return s.ready; })) {
        // The web view's own window.open, reached through a frame of the page, has no ticket: the
        // window of our scheme is refused. The page's window.open asks for one and gets its window.
        (void)app.get_window("main")->eval(
            "const f = document.createElement('iframe'); document.body.appendChild(f);"
            "const w = f.contentWindow.open('/popup', 'unticketed');"
            "window.__ZELVO__.core.invoke('unticketed', { opened: w !== null });");
        // The refused attempt has to be reported before the second window.open, so that the two
        // cannot be mixed up.
        wait_for(seen, [](Seen& s) { return !s.unticketed.is_null(); });
        (void)app.get_window("main")->eval("window.open('/popup', 'popup');");
      }
      // Only the popup can satisfy this, and only at the end of its round: it opened, announced
      // itself, was reported and then closed itself.
      bool closed = wait_for(seen, [](Seen& s) {
        for (auto& [label, kind] : s.window_events) {
          if (label != "main" && kind == WindowEventKind::Destroyed) return true;
        }
        return false;
      });
      if (closed) {
        // The window is found by the title from its configuration, not by the page's own title.
        // ctrl+k goes last because it is the one expected to reach the menu, so the first menu
        // entry shows that the keys before it have been handled.
        std::system(
            "xdotool search --name '^Zelvo Keys$' windowfocus --sync key --clearmodifiers ctrl+r ctrl+j "
            "ctrl+k");
        wait_for(seen, [](Seen& s) { return !s.menu.empty(); });
      }
      // Web addresses leave through the desktop's opener, by argument vector.
      (void)app.get_window("main")->eval(
          "window.open('https://example.invalid/a?b=1&c=$(id)', '_blank');"
          "window.__ZELVO__.core.invoke('plugin:shell|open', { path: 'mailto:someone@example.invalid' });");
      // Two lines are due, one from window.open and one from the shell command.
      for (int round = 0; round < 300 && opened_lines(opened) < 2; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      finished = true;
      app.exit(0);
    }).detach();
    return success();
  });
  builder.invoke_handler([&](Invoke& invoke) {
    std::lock_guard lock(seen.mutex);
    if (invoke.command() == "ready") {
      seen.ready = true;
    } else if (invoke.command() == "report") {
      seen.report = invoke.args();
    } else if (invoke.command() == "unticketed") {
      seen.unticketed = invoke.args();
    } else if (invoke.command() == "key") {
      // A call without a key is recorded as an empty string, which the final comparison would
      // show.
      seen.keys.push_back(invoke.args().value("key", ""));
    } else {
      return false;
    }
    invoke.resolve();
    return true;
  });
  Result<int> status = builder.run(std::move(context));
  ASSERT_TRUE(status.ok()) << status.error();

  std::ifstream lines(opened);
  std::vector<std::string> calls;
  for (std::string line; std::getline(lines, line);) calls.push_back(line);
  std::filesystem::remove_all(bin);
  // The two openers run as separate processes, so the order of their lines is not fixed.
  std::sort(calls.begin(), calls.end());
  // The leading 1 shows that each address arrived as a single argument. $(id) is still plain text
  // and nothing was cut off at the &, as would happen if a shell had read the address.
  EXPECT_EQ(calls, (std::vector<std::string>{"1|https://example.invalid/a?b=1&c=$(id)",
                                             "1|mailto:someone@example.invalid"}));

  std::lock_guard lock(seen.mutex);
  // window.open returned null to the frame's script, so no window was handed over.
  EXPECT_EQ(seen.unticketed, Json({{"opened", false}}));
  // The popup is a framework window of its own, with the global object, its opener and its name as
  // its label.
  EXPECT_EQ(seen.report["label"], "main");
  const std::string popup = seen.report["popup"].value("label", "");
  EXPECT_EQ(popup, "popup");
  EXPECT_EQ(seen.report["popup"]["opener"], true);
  // Its window title follows the page's title.
  EXPECT_EQ(seen.report["popupTitle"], "Terminal: T");
  // Other kinds of events may stand in between, so the list is searched for the two endings
  // instead of being compared whole.
  bool popup_destroyed = false, main_destroyed = false;
  for (auto& [label, kind] : seen.window_events) {
    popup_destroyed |= label == popup && kind == WindowEventKind::Destroyed;
    main_destroyed |= label == "main" && kind == WindowEventKind::Destroyed;
  }
  EXPECT_TRUE(popup_destroyed);
  EXPECT_TRUE(main_destroyed);  // quitting destroys the windows and says so
  // The page saw every key first; only the key it left alone reached the menu.
  EXPECT_EQ(seen.keys, (std::vector<std::string>{"r", "j", "k"}));
  // `reload` is missing because the page called preventDefault on Ctrl+R, and Ctrl+J has no menu
  // item.
  EXPECT_EQ(seen.menu, (std::vector<std::string>{"other"}));
}

}  // namespace
}  // namespace zelvo
