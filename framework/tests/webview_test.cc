// The real web view under a display: a page of our scheme round-trips commands; a remote page and a
// remote frame get neither the global object, nor an answer from our schemes, nor our pages in a frame.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "page_fixture.h"
#include "zelvo/app.h"
#include "zelvo/global_api.h"
#include "zelvo/sets.h"

namespace zelvo {
namespace {

// The script gathers its results in r and sends them as the arguments of one last `report` call.
// attempt turns a refused call into an entry with ok false, so one failure does not stop the rest.
// The order counts: the key is read during `byMessage`, while window.fetch is replaced, and must
// be known before it is handed to the frame. The clicks come before alert and confirm, which fixes
// the order the test expects in set_calls. REMOTE is a placeholder that the test fills in before
// serving the page.
const char* kAppPage = R"html(<!doctype html>
<html><head><title>fixture</title></head><body>
<a id="link" href="https://example.invalid/docs" target="_blank"><span id="inner">docs</span></a>
<a id="same" href="#here">here</a>
<a id="ftp" href="ftp://example.invalid/" target="_blank">ftp</a>
<iframe id="frame" src="REMOTE/frame.html"></iframe>
<script>
window.addEventListener('message', (e) => {
  if (e.data !== 'want-key') return;
  if (window.__keyReady) window.__keyReady(e.source); else window.__frameAsked = e.source;
});
(async () => {
  const r = { zelvo: typeof window.__ZELVO__ };
  const attempt = async (name, cmd, args) => {
    try { r[name] = { ok: true, value: await window.__ZELVO__.core.invoke(cmd, args) }; }
    catch (e) { r[name] = { ok: false, error: String(e) }; }
  };
  await attempt('echo', 'echo', { text: 'hello' });
  await attempt('later', 'echo_later', { text: 'from a worker' });
  await attempt('missing', 'needs_title', {});
  await attempt('wrongType', 'needs_title', { title: 5 });
  await attempt('nullType', 'needs_title', { title: null });
  await attempt('unknown', 'echoo', {});
  await attempt('title', 'plugin:window|title', {});
  await attempt('setTitle', 'plugin:window|set_title', { title: 'x' });
  await attempt('notInTable', 'plugin:fs|exists', { path: '/etc/passwd' });
  r.readFile = await window.__ZELVO__.fs.readFile('/q/bytes.bin').then((b) => [b.constructor.name, Array.from(b)],
      (e) => 'failed: ' + e);
  r.forgedKey = await fetch('ipc://localhost/echo', { method: 'POST', body: '{"text":"forged"}',
      headers: { 'Zelvo-Invoke-Key': '00000000000000000000000000000000' } }).then((x) => x.status, () => 'failed');
  // The message channel is not in the page's own script world; the page reaches it through events.
  r.mainWorldChannel = typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.zelvoIpc);
  let nextId = 1000;
  const viaChannel = (message) => new Promise((resolve) => {
    const id = nextId++;
    const onReply = (e) => {
      const answer = JSON.parse(e.detail);
      if (answer.id !== id) return;
      document.removeEventListener('zelvo-bridge-reply', onReply);
      resolve(answer.reply);
    };
    document.addEventListener('zelvo-bridge-reply', onReply);
    const event = new CustomEvent('zelvo-bridge-message', { detail: JSON.stringify({ id, message }), cancelable: true });
    if (document.dispatchEvent(event)) resolve('not taken');
  });
  r.messageWithoutKey = await viaChannel({ cmd: 'echo', args: { text: 'no key' }, label: 'main' });
  r.badMessages = await Promise.all(['x', 5, null, { cmd: 5 }, { cmd: 'echo', label: 7, key: {} },
      { cmd: 'echo', args: 'x', label: 'main', key: 'k' }].map((m) => viaChannel(m).then((x) => x && x.ok, () => false)));
  // When the scheme request fails, the same call goes over the message channel. Reading the key off the
  // page's own request is what a script in the page could do; the remote frame below is handed it.
  const realFetch = window.fetch;
  let key = null;
  window.fetch = (url, options) => {
    key = options.headers['Zelvo-Invoke-Key'];
    return Promise.reject(new TypeError('Load failed'));
  };
  await attempt('byMessage', 'echo', { text: 'by message' });
  window.fetch = realFetch;
  // The frame asks for the key once it listens; it may have asked already.
  const handOver = (source) => source.postMessage({ key }, '*');
  if (window.__frameAsked) handOver(window.__frameAsked);
  window.__keyReady = handOver;
  r.badBodies = await Promise.all(['{', '[1]', '"s"', 'nul'].map((body) => fetch('ipc://localhost/echo', { method: 'POST', body,
      headers: { 'Zelvo-Invoke-Key': '0' } }).then((x) => x.status, () => 'failed')));
  for (let i = 0; i < 200 && window.__early === undefined; i++) await new Promise((ok) => setTimeout(ok, 10));
  r.early = window.__early;
  document.getElementById('inner').click();  // the listener walks up to the anchor
  document.getElementById('same').click();
  document.getElementById('ftp').click();
  r.alert = typeof window.alert('hello');
  r.confirm = await window.confirm('sure?');
  await window.__ZELVO__.core.invoke('report', r);
})();
</script></body></html>)html";

// One text plays two parts: window.top tells it whether it is a window of its own or a frame, and
// so whether it posts to /report/page or /report/frame. The keyGiven listener is in place before
// the frame posts 'want-key', so the answer cannot slip past; if no key comes, the frame waits for
// good and its report stays away. sync joins status and body into one string, so a refusal can be
// compared whole.
const char* kRemotePage = R"html(<!doctype html><html><body><script>
const keyGiven = new Promise((resolve) => window.addEventListener('message', (e) => resolve(e.data.key)));
// WebKit answers a synchronous request of a remote page to a custom scheme without a CORS check.
const sync = (method, url, headers, body) => {
  try {
    const x = new XMLHttpRequest();
    x.open(method, url, false);
    for (const [name, value] of Object.entries(headers || {})) x.setRequestHeader(name, value);
    x.send(body || null);
    return x.status + ' ' + x.responseText;
  } catch (e) {
    return 'threw ' + e.name;
  }
};
// A document of our scheme framed here would run with our origin, under this page.
const framed = document.createElement('iframe');
framed.src = 'zelvo://localhost/framed.html';
document.body.appendChild(framed);
(async () => {
  const out = { zelvo: typeof window.__ZELVO__, internals: typeof window.__ZELVO_INTERNALS__ };
  out.syncAsset = sync('GET', 'zelvo://localhost/index.html');
  out.ipc = await fetch('ipc://localhost/echo', { method: 'POST', body: '{"text":"remote"}',
      headers: { 'Zelvo-Invoke-Key': 'guess' } }).then((x) => x.status, () => 'failed');
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.zelvoIpc;
  out.message = channel ? await channel.postMessage({ cmd: 'echo', args: { text: 'remote' }, key: 'guess' })
      .then((x) => x, (e) => 'failed') : 'absent';
  const event = new CustomEvent('zelvo-bridge-message', { cancelable: true,
      detail: JSON.stringify({ id: 1, message: { cmd: 'echo', args: { text: 'remote' }, key: 'guess', label: 'main' } }) });
  out.bridgeEvent = document.dispatchEvent(event) ? 'not taken' : 'taken';
  if (window.top !== window) {
    // A frame that was handed the right key still cannot reach the bridge.
    window.parent.postMessage('want-key', '*');
    const key = await keyGiven;
    out.keyLength = typeof key === 'string' ? key.length : 0;
    out.ipcWithKey = await fetch('ipc://localhost/echo', { method: 'POST', body: '{"text":"remote with key"}',
        headers: { 'Zelvo-Invoke-Key': key } }).then((x) => x.status, () => 'failed');
    out.syncWithKey = sync('POST', 'ipc://localhost/__zelvo_window', { 'Zelvo-Invoke-Key': key }, '{}');
    out.messageWithKey = channel ? await channel.postMessage({ cmd: 'echo', args: { text: 'remote with key' },
        key, label: 'main' }).then((x) => x, () => 'failed') : 'absent';
  }
  await fetch('/report/' + (window.top === window ? 'page' : 'frame'), { method: 'POST', body: JSON.stringify(out) });
})();
</script></body></html>)html";

// Reports itself when it runs in a frame.
const char* kFramedPage = R"html(<!doctype html><html><head><script>
const x = new XMLHttpRequest();
x.open('GET', 'REMOTE/report/framed', false);
x.send();
</script></head><body>framed</body></html>)html";

// Filled from the HTTP server's threads and from the command handlers while another thread polls
// it, hence the mutex. A default Json is null, and null stands for a report that has not come yet.
struct Reports {
  std::mutex mutex;
  Json app;
  Json page;
  Json frame;
  // Counts runs of kFramedPage inside a frame; the test expects it to stay 0.
  int framed = 0;
  // Texts that reached the `echo` handler, in order of arrival. `echo_later` does not add to it.
  std::vector<std::string> echoed;
  std::vector<std::string> set_calls;
  // Takes the mutex itself, so a caller must not hold it already. A body that fails to parse is
  // stored as a discarded value, which is not null, and therefore counts as arrived.
  bool complete() {
    std::lock_guard lock(mutex);
    return !app.is_null() && !page.is_null() && !frame.is_null();
  }
};

// The local server hands out the remote page, the app opens one window on our page and one on the
// remote page, and a detached thread ends the app once the evidence is in. The checks come after
// run has returned and the server thread is joined, so they read the reports without the lock.
TEST(WebView, PagesOfOurSchemeTalkToTheShellAndRemotePagesDoNot) {
  // Declared first and so destroyed last: the folder goes only after the other locals are gone.
  testing::ScopedWebData web_data;
  Reports reports;
  httplib::Server server;
  server.Get("/remote.html", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(kRemotePage, "text/html");
  });
  server.Get("/frame.html", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(kRemotePage, "text/html");
  });
  // The framed page asks with GET while the two reports arrive by POST, so this route and the next
  // one do not compete.
  server.Get("/report/framed", [&](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(reports.mutex);
    ++reports.framed;
    res.set_content("ok", "text/plain");
  });
  // The captured word picks the field: /report/page fills reports.page, and /report/frame fills
  // reports.frame.
  server.Post(R"(/report/(page|frame))", [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(reports.mutex);
    (req.matches[1] == "page" ? reports.page : reports.frame) = Json::parse(req.body, nullptr, false);
    res.set_content("ok", "text/plain");
  });
  // Binding comes before listening because the port has to be written into the pages before they
  // are served.
  int port = server.bind_to_any_port("127.0.0.1");
  // A failed bind leaves the test here, before there is a thread that would have to be joined.
  ASSERT_GT(port, 0);
  // listen_after_bind blocks until server.stop(), so it needs a thread of its own.
  std::thread serving([&] { server.listen_after_bind(); });
  const std::string remote = "http://127.0.0.1:" + std::to_string(port);

  std::string page = kAppPage;
  // Replaces the first REMOTE only, which is the one in the iframe's src; 6 is the length of that
  // word. With port 8080 the src ends in :8080/frame.html.
  page.replace(page.find("REMOTE"), 6, remote);
  std::string framed = kFramedPage;
  framed.replace(framed.find("REMOTE"), 6, remote);
  testing::FixtureTable assets(
      std::map<std::string, std::string>{{"/index.html", page}, {"/framed.html", framed}});
  // The refusals of our document in the remote page's frame, in both windows.
  testing::StderrTap stderr_tap;
  const std::string refused_in_frame = " refused our page zelvo://localhost/framed.html in a frame";
  // Each window meets the remote page once, the main window in its iframe and external-1 as its
  // own document, and each time that page tries to frame framed.html. One refusal line per window
  // is therefore expected.
  auto both_refused = [&] {
    return stderr_tap.has("window main" + refused_in_frame) &&
           stderr_tap.has("window external-1" + refused_in_frame);
  };

  Context context = testing::page_context(assets, "Zelvo Test");
  // Only the reading command is granted here. `plugin:window|set_title` gets no entry, and the
  // page's setTitle call is expected to fail.
  context.capability.commands["plugin:window|title"].push_back(CapabilityEntry{});

  Builder builder;
  // The real sets' page scripts, with handlers that record instead of opening browsers and dialogs.
  auto recording = [&](CommandSet set) {
    // Only the handler of the set is replaced. `command` is the name without its prefix, such as
    // read_file, while invoke.command() gives the full plugin:fs|read_file, which is what gets
    // recorded.
    set.handle = [&](AppHandle&, const std::string& command, Invoke& invoke) {
      std::lock_guard lock(reports.mutex);
      reports.set_calls.push_back(invoke.command() + " " + invoke.args().dump());
      if (command == "read_file") return invoke.resolve("AAEC/w==");  // the bytes 0, 1, 2, 255 in base64
      // confirm gets true, so the page's promise has a choice to deliver; the other commands are
      // answered with null.
      invoke.resolve(command == "confirm" ? Json(true) : Json());
    };
    return set;
  };
  // `plugin:fs|exists` is left out on purpose: the page's notInTable call has to fail, and it
  // would show up in set_calls if it got as far as the recording handler.
  for (const char* command :
       {"plugin:shell|open", "plugin:dialog|message", "plugin:dialog|confirm", "plugin:fs|read_file"}) {
    context.capability.commands[command].push_back(CapabilityEntry{});
  }
  builder.plugin(recording(sets::shell())).plugin(recording(sets::dialog())).plugin(recording(sets::fs()));
  builder.setup([&](AppHandle& app) -> Status {
    // Evaluated before the first load has committed: it must still land in the real document.
    if (Status s = app.get_window("main")->eval("window.__early = 42;"); !s.ok()) return s;
    // This window loads the remote page as its top document, so it is the one behind /report/page.
    // both_refused looks for its label by name.
    WindowConfig external;
    external.label = "external-1";
    external.url = WindowUrl::external(remote + "/remote.html");
    Result<Window> created = app.create_window(external);
    if (!created.ok()) return failure(created.error());
    // Wait for the three reports on a thread of its own; give up after a minute so that a broken page
    // cannot hang the suite.
    std::thread([app, &reports, both_refused] {
      // 600 rounds of 100 ms make the minute. The refusals are polled as well as the reports
      // because they come through the stderr tap, on a path of their own, and may lag behind.
      for (int round = 0; round < 600 && !(reports.complete() && both_refused()); ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      // Also reached when time runs out; the checks after run then print which report is missing.
      // It is the thread's last step, after its last look at the test's locals, since nobody joins
      // it.
      app.exit(0);
    }).detach();
    return success();
  });
  // Returning true means the command was taken, not that it has been answered yet; false makes the
  // call fail as not found.
  builder.invoke_handler([&](Invoke& invoke) {
    const std::string& name = invoke.command();
    if (name == "echo") {
      // The result carries either the text or the reason it could not be read, and answer passes
      // on whichever it is. Only a text that could be read is recorded.
      Result<std::string> text = invoke.arg<std::string>("text");
      if (text.ok()) {
        std::lock_guard lock(reports.mutex);
        reports.echoed.push_back(text.value());
      }
      invoke.answer(text);
      return true;
    }
    if (name == "echo_later") {
      // The task holds its own copy of the invoke, because the handler has returned by the time
      // the answer is given.
      invoke.app().spawn([invoke] { invoke.answer(invoke.arg<std::string>("text")); });
      return true;
    }
    // The page calls this with no title, with 5 and with null, to get the three kinds of argument
    // error back.
    if (name == "needs_title") {
      invoke.answer(invoke.arg<std::string>("title"));
      return true;
    }
    if (name == "report") {
      std::lock_guard lock(reports.mutex);
      reports.app = invoke.args();
      invoke.resolve();
      return true;
    }
    return false;
  });
  Result<int> status = builder.run(std::move(context));
  // stop lets listen_after_bind return, so it has to come before join. Both come before the next
  // ASSERT, which may leave the test: destroying a thread that was not joined would end the
  // process.
  server.stop();
  serving.join();
  ASSERT_TRUE(status.ok()) << status.error();
  ASSERT_TRUE(reports.complete()) << "app: " << reports.app << " page: " << reports.page
                                  << " frame: " << reports.frame;

  const Json& app = reports.app;
  EXPECT_EQ(app["zelvo"], "object");
  EXPECT_EQ(app["echo"], Json({{"ok", true}, {"value", "hello"}}));
  EXPECT_EQ(app["later"], Json({{"ok", true}, {"value", "from a worker"}}));
  EXPECT_EQ(app["missing"]["error"],
            "invalid args `title` for command `needs_title`: command needs_title missing required key title");
  // rfind with position 0 matches only at the start, so this checks the prefix and leaves the
  // wording of the type error open.
  EXPECT_EQ(app["wrongType"]["error"].get<std::string>().rfind(
                "invalid args `title` for command `needs_title`: ", 0),
            0u);
  // A null value is present but of the wrong type.
  const std::string null_error = app["nullType"]["error"].get<std::string>();
  EXPECT_EQ(null_error.rfind("invalid args `title` for command `needs_title`: ", 0), 0u) << null_error;
  EXPECT_EQ(null_error.find("missing required key"), std::string::npos) << null_error;
  // The handler returned false for this misspelt name.
  EXPECT_EQ(app["unknown"], Json({{"ok", false}, {"error", "Command echoo not found"}}));
  EXPECT_EQ(app["title"], Json({{"ok", true}, {"value", "Zelvo Test"}}));
  EXPECT_FALSE(app["setTitle"]["ok"].get<bool>());
  EXPECT_FALSE(app["notInTable"]["ok"].get<bool>());
  // The body is well formed, so the refusal is down to the key, which is not the one the page was
  // given.
  EXPECT_EQ(app["forgedKey"], 403);
  EXPECT_EQ(app["mainWorldChannel"], "undefined");
  EXPECT_EQ(app["messageWithoutKey"]["ok"], false);
  // window.fetch was replaced by one that rejects, so this value can only have come over the
  // message channel.
  EXPECT_EQ(app["byMessage"], Json({{"ok", true}, {"value", "by message"}}));
  EXPECT_EQ(app["early"], 42);
  // A message that nobody took would resolve to the text 'not taken', which has no ok field. Six
  // times false therefore also shows that the bridge took each message and answered it with a
  // refusal.
  EXPECT_EQ(app["badMessages"], Json::array({false, false, false, false, false, false}));
  // Broken JSON and valid JSON that is no object get the same status, so with a wrong key the
  // answer does not depend on the body.
  EXPECT_EQ(app["badBodies"], Json::array({403, 403, 403, 403}));

  for (const Json* remote_report : {&reports.page, &reports.frame}) {
    EXPECT_EQ((*remote_report)["zelvo"], "undefined") << *remote_report;
    EXPECT_EQ((*remote_report)["internals"], "undefined") << *remote_report;
    // A blocked fetch reports 'failed' and a refused one its status; either will do, as long as it
    // is not a success.
    EXPECT_NE((*remote_report)["ipc"], 200) << *remote_report;
    EXPECT_EQ((*remote_report)["message"], "absent") << *remote_report;
    // dispatchEvent returns true when no listener cancelled the event, so 'not taken' means that
    // no bridge took it in this document.
    EXPECT_EQ((*remote_report)["bridgeEvent"], "not taken") << *remote_report;
  }
  // Our scheme answers neither a synchronous request of theirs nor, with the key, the bridge; our
  // documents do not load in their frames.
  for (const Json* remote_report : {&reports.page, &reports.frame}) {
    EXPECT_EQ((*remote_report)["syncAsset"], "403 requests from other origins are refused") << *remote_report;
  }
  // The same refusal although the key is right: the origin decides here, not the key.
  EXPECT_EQ(reports.frame["syncWithKey"], "403 requests from other origins are refused") << reports.frame;
  EXPECT_TRUE(both_refused());
  // The page's script sits in its head and reports with a synchronous request, so a framed
  // document that ran at all would have been counted.
  EXPECT_EQ(reports.framed, 0);
  // Shows that the frame really was handed a key. With an empty one the checks made with the key
  // would pass without proving anything.
  EXPECT_GT(reports.frame["keyLength"], 0) << reports.frame;
  EXPECT_NE(reports.frame["ipcWithKey"], 200) << reports.frame;
  EXPECT_EQ(reports.frame["messageWithKey"], "absent") << reports.frame;
  EXPECT_EQ(app["alert"], "undefined");  // alert does not wait for the dialog
  EXPECT_EQ(app["confirm"], true);       // confirm answers with a promise of the choice
  EXPECT_EQ(app["readFile"], Json::array({"Uint8Array", {0, 1, 2, 255}}));  // decoded from base64
  // Comparing the whole list also rules out extra calls: the ftp link, the link within the page
  // and the commands without a grant must leave no entry.
  EXPECT_EQ(reports.set_calls, (std::vector<std::string>{
                                   R"(plugin:fs|read_file {"path":"/q/bytes.bin"})",
                                   R"(plugin:shell|open {"path":"https://example.invalid/docs"})",
                                   R"(plugin:dialog|message {"message":"hello"})",
                                   R"(plugin:dialog|confirm {"message":"sure?"})",
                               }));
  // Only the app page's own calls reached the handler.
  EXPECT_EQ(reports.echoed, (std::vector<std::string>{"hello", "by message"}));
}

}  // namespace
}  // namespace zelvo
