// Portable pieces of the framework: encodings, the bridge request, labels, menus, arguments, the
// shell-open pattern, asset serving, page events and the worker pool.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "../core/bridge_request.h"
#include "../core/event_bus.h"
#include "../core/invoke_key.h"
#include "../core/worker_pool.h"
#include "brotli_fixture.h"
#include "zelvo/capability.h"
#include "zelvo/context.h"
#include "zelvo/encoding.h"
#include "zelvo/invoke.h"
#include "zelvo/menu.h"

namespace zelvo {
namespace {

using detail::BridgeRequest;
using detail::parse_bridge_request;

// Each row is checked both ways, and the rows cover every length modulo three: one byte ("f") ends
// in two pad signs, two bytes ("fo") in one, three bytes ("foo") in none. The last row holds a
// zero byte and a byte above 127, so neither may end or alter the data.
TEST(Base64, RoundTripsAndRefusesMalformedText) {
  struct Case {
    std::string bytes, text;
  };
  // The last row passes its length because a plain literal starting with a zero byte would become
  // an empty string. Its bytes 00 ff 10 split into the six-bit groups 0, 15, 60 and 16, which are
  // the letters A, P, 8 and Q.
  for (const Case& c : std::vector<Case>{{"", ""},
                                         {"f", "Zg=="},
                                         {"fo", "Zm8="},
                                         {"foo", "Zm9v"},
                                         {"foobar", "Zm9vYmFy"},
                                         {std::string("\x00\xff\x10", 3), "AP8Q"}}) {
    EXPECT_EQ(base64_encode(c.bytes), c.text);
    EXPECT_EQ(base64_decode(c.text), c.bytes) << c.text;
  }
  EXPECT_EQ(base64_decode("Zg"), "f");  // padding may be left out
  // "Z" carries only six bits, too few for a byte. In "Zh==" the letter h is 33, binary 100001:
  // its top two bits finish the byte and the low four, 0001, are left over, where "Zg==" leaves
  // zeros. Half a padding, inner spaces and data after the padding are refused too.
  for (const char* bad : {"Z", "Zg=", "Zm9v!", "Zm 9v", "Zh==", "====", "Zg==Zg=="}) {
    EXPECT_FALSE(base64_decode(bad).has_value()) << bad;
  }
}

TEST(InvokeKey, IsSixteenRandomBytesComparedInFull) {
  std::optional<std::string> a = detail::draw_invoke_key();
  std::optional<std::string> b = detail::draw_invoke_key();
  ASSERT_TRUE(a && b);
  // Thirty-two characters for sixteen bytes means two characters for each byte.
  EXPECT_EQ(a->size(), 32u);
  // Guards against a fixed key. Sixteen random bytes agree by chance once in 2^128 draws, so this
  // does not fail now and then.
  EXPECT_NE(*a, *b);
  EXPECT_TRUE(constant_time_equal(*a, *a));
  EXPECT_FALSE(constant_time_equal(*a, a->substr(0, 31)));
  std::string last = *a;
  // The replacement surely differs from what was there: '0' becomes '1' and anything else becomes
  // '0'. Only the final character changes, so a comparison that stopped early would take the two
  // keys for equal.
  last.back() = last.back() == '0' ? '1' : '0';
  EXPECT_FALSE(constant_time_equal(*a, last));
  EXPECT_FALSE(constant_time_equal(*a, ""));
}

// One valid request is the base, and the refused cases are altered copies of it. Since the base is
// shown to pass first, a refusal comes from the alteration. Apart from the last case, each changes
// a single field.
TEST(BridgeRequest, AcceptsOnlyKeyedPostsFromOurPages) {
  const std::string key = "0123456789abcdef0123456789abcdef";
  // The command travels percent-encoded in the path of the address: %3A is the colon and %7C the
  // bar, so the parser has to decode it before it reads "plugin:window|title".
  BridgeRequest good{"POST",
                     "ipc://localhost/plugin%3Awindow%7Ctitle",
                     "zelvo://localhost",
                     key,
                     "zelvo://localhost/index.html",
                     R"({"label":"main"})"};
  Result<detail::BridgeCall> call = parse_bridge_request(good, key);
  // This has to stop the test on failure, because the lines after it read through the result.
  ASSERT_TRUE(call.ok()) << call.error();
  EXPECT_EQ(call->command, "plugin:window|title");
  EXPECT_EQ(call->args, Json({{"label", "main"}}));
  EXPECT_TRUE(call->local_page);

  struct Case {
    const char* what;
    BridgeRequest request;
    int status;
  };
  // Works on a copy, so no case inherits the change of an earlier one and the base stays valid for
  // the checks after the loop.
  auto with = [&](auto change) {
    BridgeRequest r = good;
    change(r);
    return r;
  };
  // The statuses fall into three groups: 403 for a wrong key, origin or page, 405 for a method
  // other than POST, and 400 for an address or body that cannot be read as a call. The wrong key
  // keeps its full length and the key prefix is correct as far as it goes, so both length and
  // content must be compared.
  std::vector<Case> refused{
      {"no key", with([](BridgeRequest& r) { r.invoke_key.clear(); }), 403},
      {"wrong key", with([](BridgeRequest& r) { r.invoke_key[5] = 'x'; }), 403},
      {"key prefix", with([&](BridgeRequest& r) { r.invoke_key = key.substr(0, 16); }), 403},
      {"GET", with([](BridgeRequest& r) { r.method = "GET"; }), 405},
      {"no command", with([](BridgeRequest& r) { r.uri = "ipc://localhost/"; }), 400},
      {"bad escape", with([](BridgeRequest& r) { r.uri = "ipc://localhost/get_port%2"; }), 400},
      {"not JSON", with([](BridgeRequest& r) { r.body = "{url:"; }), 400},
      {"array body", with([](BridgeRequest& r) { r.body = "[1,2]"; }), 400},
      {"string body", with([](BridgeRequest& r) { r.body = "\"x\""; }), 400},
      {"other host", with([](BridgeRequest& r) { r.uri = "ipc://evil/get_port"; }), 400},
      // Requests from elsewhere are refused whatever they carry, the right key included.
      {"a frame of another origin", with([](BridgeRequest& r) { r.origin = "http://127.0.0.1:8000"; }), 403},
      {"a sandboxed frame", with([](BridgeRequest& r) { r.origin = "null"; }), 403},
      {"no origin", with([](BridgeRequest& r) { r.origin = ""; }), 403},
      {"a look-alike origin", with([](BridgeRequest& r) { r.origin = "zelvo://localhost.evil.com"; }), 403},
      {"a remote page", with([](BridgeRequest& r) { r.view_uri = "https://example.com/"; }), 403},
      {"a look-alike page", with([](BridgeRequest& r) { r.view_uri = "zelvo://localhost.evil.com/"; }), 403},
      {"elsewhere and with another method", with([](BridgeRequest& r) {
         // Two faults at once pin the order of the checks: the method alone would give 405, so the
         // expected 403 shows that the origin is judged first.
         r.origin = "https://example.com";
         r.method = "GET";
       }),
       403},
  };
  for (const Case& c : refused) {
    // No case expects zero, so a refusal that forgets to set the status fails here. The variable
    // is fresh for each case, which keeps an earlier status from passing for a new one.
    int status = 0;
    EXPECT_FALSE(parse_bridge_request(c.request, key, &status).ok()) << c.what;
    EXPECT_EQ(status, c.status) << c.what;
  }

  // An empty body or null stands for no arguments.
  EXPECT_EQ(parse_bridge_request(with([](BridgeRequest& r) { r.body = ""; }), key)->args, Json::object());
  EXPECT_EQ(parse_bridge_request(with([](BridgeRequest& r) { r.body = "null"; }), key)->args, Json::object());
}

// Assets are more lenient than the bridge in one respect: an empty origin is answered here, while
// the bridge refuses it with 403. A given origin must match exactly, so another case, a trailing
// slash or a longer host name is refused.
TEST(AssetScheme, AnswersOnlyOurOriginAndRequestsWithoutOne) {
  for (const char* origin : {"", "zelvo://localhost"})
    EXPECT_TRUE(detail::asset_origin_allowed(origin)) << origin;
  for (const char* origin : {"http://127.0.0.1:8000", "null", "zelvo://localhost.evil.com", "zelvo://other",
                             "ZELVO://LOCALHOST", "zelvo://localhost/"}) {
    EXPECT_FALSE(detail::asset_origin_allowed(origin)) << origin;
  }
}

TEST(BridgeRequest, SplitsPluginCommands) {
  auto split = [](const char* name) { return detail::split_plugin_command(name); };
  // Checked before the two reads below, which need a value to be there.
  ASSERT_TRUE(split("plugin:shell|open"));
  EXPECT_EQ(split("plugin:shell|open")->set, "shell");
  EXPECT_EQ(split("plugin:shell|open")->command, "open");
  // A plain command has no prefix and is not split. The others lack the bar, the part before it or
  // the part after it, or spell the prefix with a capital letter.
  for (const char* name :
       {"get_port", "plugin:shell", "plugin:|open", "plugin:shell|", "Plugin:shell|open"}) {
    EXPECT_FALSE(split(name)) << name;
  }
}

TEST(Capability, ChecksCommandWindowAndOrigin) {
  Capability capability;
  // An entry left at its defaults names no windows and admits both labels tried below, but only
  // for local pages: the same command in "main" is refused once local is false.
  capability.commands["plugin:window|title"].push_back(CapabilityEntry{});
  CapabilityEntry only_main;
  // A named window must match in full: "main2" is refused although it starts with "main".
  only_main.windows = {"main"};
  capability.commands["plugin:fs|exists"].push_back(only_main);

  struct Case {
    const char* command;
    const char* window;
    bool local;
    bool allowed;
  };
  // A command without an entry in the map is refused, and looking it up respects case, so "TITLE"
  // does not find "title".
  for (const Case& c : std::vector<Case>{
           {"plugin:window|title", "main", true, true},
           {"plugin:window|title", "external-1734000000000", true, true},
           {"plugin:window|title", "main", false, false},
           {"plugin:window|set_title", "main", true, false},
           {"plugin:window|TITLE", "main", true, false},
           {"plugin:fs|exists", "main", true, true},
           {"plugin:fs|exists", "main2", true, false},
           {"plugin:fs|exists", "popup", true, false},
       }) {
    EXPECT_EQ(capability.check(c.command, c.window, c.local).ok(), c.allowed)
        << c.command << " in " << c.window << (c.local ? " (local)" : " (remote)");
  }
  EXPECT_NE(capability.check("plugin:window|title", "main", false).error().find("not allowed"),
            std::string::npos);
}

// A star stands for any run of characters, the empty one included, and a question mark for exactly
// one, so "w?n" takes "win" but not "wn". Everything else must match literally and in the same
// case.
TEST(Labels, GlobMatching) {
  struct Case {
    const char* pattern;
    const char* label;
    bool match;
  };
  for (const Case& c : std::vector<Case>{{"*", "main", true},
                                         {"*", "", true},
                                         {"main", "main", true},
                                         {"main", "Main", false},
                                         {"external-*", "external-1734", true},
                                         {"external-*", "externa-1", false},
                                         {"w?n", "win", true},
                                         {"w?n", "wn", false},
                                         {"*-*", "a-b", true},
                                         {"*-*", "ab", false}}) {
    EXPECT_EQ(label_matches(c.pattern, c.label), c.match) << c.pattern << " ~ " << c.label;
  }
}

TEST(ShellOpen, FollowsThePatternOfTheOpenSetting) {
  struct Case {
    const char* url;
    bool allowed;
  };
  // The pattern is tied to the start of the text and respects case, hence the refusals of a
  // leading space and of "HTTPS". After "mailto:" two characters are enough ("ab") and one is not.
  for (const Case& c : std::vector<Case>{
           {"https://github.com/quorvel", true},
           {"http://localhost:4446/", true},
           {"https://a.b", true},
           {"mailto:ab", true},
           {"mailto:someone@example.com", true},
           {"tel:0123", true},
           {"mailto:a", false},  // one character after the colon
           {"https://", false},
           {"https://-x", false},  // no word character after the scheme
           {"/home/user/Quorvel", false},
           {"file:///etc/passwd", false},
           {"ftp://example.com", false},
           {"javascript:alert(1)", false},
           {" https://example.com", false},
           {"HTTPS://example.com", false},
       }) {
    EXPECT_EQ(shell_open_allowed(c.url), c.allowed) << c.url;
  }
}

// The key is reported under a normalized name: a letter in lower case, "," as "comma", "+" as
// "plus", while "F11" stays as written. Both "CmdOrCtrl" and "Ctrl" set the ctrl flag.
TEST(Accelerators, ParseTheMenuTexts) {
  struct Case {
    const char* text;
    bool ctrl, shift, alt;
    const char* key;
  };
  // In "Ctrl++" the first plus separates and the second is the key itself. A parser that simply
  // split at every plus would find an empty key there, which is what makes "CmdOrCtrl+" invalid
  // further down.
  for (const Case& c : std::vector<Case>{{"CmdOrCtrl+,", true, false, false, "comma"},
                                         {"CmdOrCtrl+R", true, false, false, "r"},
                                         {"CmdOrCtrl+Shift+R", true, true, false, "r"},
                                         {"CmdOrCtrl+Alt+I", true, false, true, "i"},
                                         {"F11", false, false, false, "F11"},
                                         {"Ctrl+Plus", true, false, false, "plus"},
                                         {"Ctrl++", true, false, false, "plus"}}) {
    Result<Accelerator> acc = parse_accelerator(c.text);
    ASSERT_TRUE(acc.ok()) << c.text << ": " << acc.error();
    EXPECT_EQ(acc->ctrl, c.ctrl) << c.text;
    EXPECT_EQ(acc->shift, c.shift) << c.text;
    EXPECT_EQ(acc->alt, c.alt) << c.text;
    EXPECT_EQ(acc->key, c.key) << c.text;
  }
  // In order: nothing at all, a modifier without a key, an unknown modifier, an unknown key after
  // valid modifiers, and a function key number that is not accepted.
  for (const char* bad : {"", "CmdOrCtrl+", "Hyper+R", "CmdOrCtrl+Shift+Banana", "F99"}) {
    EXPECT_FALSE(parse_accelerator(bad).ok()) << bad;
  }
  // The accelerator is parsed when the item is made, so a bad text fails here and not later in a
  // menu. The last of these three lines repeats the id and label with a valid accelerator, which
  // shows that the accelerator caused this failure. The line between them refuses an empty id.
  EXPECT_FALSE(MenuItem::custom("settings", "Settings...", "CmdOrCtrl+Nope").ok());
  EXPECT_FALSE(MenuItem::custom("", "Settings...").ok());
  EXPECT_TRUE(MenuItem::custom("settings", "Settings...", "CmdOrCtrl+,").ok());
}

TEST(InvokeArguments, NameKeyAndCommandInTheirErrors) {
  // The url is present with the wrong type and the title is absent, so the two ways an argument
  // can fail are both met. The additional key "extra" does not disturb either.
  Invoke invoke("open_native_window", Json{{"url", 5}, {"extra", true}}, "main", true, nullptr, nullptr);
  Result<std::string> url = invoke.arg<std::string>("url");
  ASSERT_FALSE(url.ok());
  // Searching backwards from position 0 can only match at the very start, so this tests the
  // prefix. The rest of the message is checked just by a fragment, whereas the missing key below
  // is compared in full.
  EXPECT_EQ(url.error().rfind("invalid args `url` for command `open_native_window`: ", 0), 0u) << url.error();
  EXPECT_NE(url.error().find("type must be string"), std::string::npos) << url.error();

  Result<std::string> title = invoke.arg<std::string>("title");
  ASSERT_FALSE(title.ok());
  EXPECT_EQ(title.error(),
            "invalid args `title` for command `open_native_window`: command open_native_window missing "
            "required key "
            "title");

  Invoke ok("automation_screenshot_data", Json{{"data", "data:image/png;base64,AA=="}}, "main", true, nullptr,
            nullptr);
  EXPECT_EQ(ok.arg<std::string>("data").value(), "data:image/png;base64,AA==");
  // Without a window behind it, the caller is not a window's page.
  EXPECT_EQ(ok.window().error(), "current webview is not a WebviewWindow");
  // Arguments that are not an object have no keys.
  Invoke array("get_port", Json::array({1}), "main", true, nullptr, nullptr);
  // Key "0" must not be taken as an index: the array does hold an int at that position, and the
  // lookup still fails.
  EXPECT_FALSE(array.arg<int>("0").ok());
}

// A path is tried as it stands, with a leading slash added if it lacks one, then as a page:
// "/about" finds "/about.html" and "/docs" finds "/docs/index.html". What matches nothing, such as
// "/terminal-popup", gets the start page. The MIME type follows the asset served rather than the
// path asked for, so "/assets/INDEX.daf14131.css" falls back to the start page as text/html.
TEST(AssetServing, FollowsTheLookupOrder) {
  testing::FixtureTable fixture({{"/index.html", "<html>start</html>"},
                                 {"/about.html", "<p>about</p>"},
                                 {"/docs/index.html", "<p>docs</p>"},
                                 {"/assets/index.daf14131.css", "body{}"},
                                 {"/assets/app.12345678.js", "console.log(1)"}});
  AssetTable table = fixture.table();
  struct Case {
    const char* path;
    const char* key;
    const char* mime;
  };
  for (const Case& c :
       std::vector<Case>{{"", "/index.html", "text/html"},
                         {"/", "/index.html", "text/html"},
                         {"/index.html", "/index.html", "text/html"},
                         {"index.html", "/index.html", "text/html"},
                         {"/about", "/about.html", "text/html"},
                         {"/docs", "/docs/index.html", "text/html"},
                         {"/terminal-popup", "/index.html", "text/html"},
                         {"/assets/index.daf14131.css", "/assets/index.daf14131.css", "text/css"},
                         {"/assets/INDEX.daf14131.css", "/index.html", "text/html"},
                         {"/assets/app.12345678.js", "/assets/app.12345678.js", "text/javascript"},
                         {"/assets/../index.html", "/index.html", "text/html"}}) {
    std::optional<ServedAsset> served = serve_asset(table, c.path);
    ASSERT_TRUE(served) << c.path;
    EXPECT_EQ(served->key, c.key) << c.path;
    EXPECT_EQ(served->mime_type, c.mime) << c.path;
  }
  // The table's own lookup is exact, without the fallbacks of serve_asset: another case, a
  // shortened name or a missing leading slash finds nothing.
  EXPECT_EQ(table.get("/assets/index.daf14131.css"), "body{}");
  EXPECT_FALSE(table.get("/assets/INDEX.daf14131.css"));
  EXPECT_FALSE(table.get("/assets/index.daf14131"));  // no prefix matches
  EXPECT_FALSE(table.get("assets/index.daf14131.css"));

  // The fallback needs "/index.html" in the table. Without it an unknown path gives no asset at
  // all.
  testing::FixtureTable empty(std::map<std::string, std::string>{{"/other.html", "x"}});
  EXPECT_FALSE(serve_asset(empty.table(), "/missing"));
}

TEST(AssetServing, KeepsEachAssetDecompressedAfterItsFirstRequest) {
  testing::FixtureTable fixture({{"/index.html", "<html>start</html>"}, {"/assets/a.1.js", "let a"}});
  AssetTable table = fixture.table();
  std::shared_ptr<const std::string> first = table.get_kept("/assets/a.1.js");
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, "let a");
  // This compares the shared pointers, not the texts, so it holds only when the very same string
  // object comes back. An equal but newly decompressed string would fail.
  EXPECT_EQ(table.get_kept("/assets/a.1.js"), first) << "not decompressed again";
  AssetTable copy = table;
  EXPECT_EQ(copy.get_kept("/assets/a.1.js"), first) << "copies of the table share what is kept";
  EXPECT_FALSE(table.get_kept("/assets/A.1.js"));
  EXPECT_EQ(serve_asset(table, "/assets/a.1.js")->body, "let a");
  EXPECT_EQ(table.get("/assets/a.1.js"), "let a") << "the lookup itself still decompresses";
}

TEST(AssetServing, DamagedStreamsGiveNothing) {
  const std::string good = testing::brotli_compress("hello");
  const std::string truncated = good.substr(0, good.size() - 1);
  const std::string trailing = good + "x";
  // The intact stream is decoded first, so that the refusals below can be put down to the damage.
  // One byte too few and one too many are both refused: the stream must end exactly where the
  // input does.
  EXPECT_EQ(brotli_decompress(reinterpret_cast<const std::uint8_t*>(good.data()), good.size()), "hello");
  EXPECT_FALSE(brotli_decompress(reinterpret_cast<const std::uint8_t*>(truncated.data()), truncated.size()));
  EXPECT_FALSE(brotli_decompress(reinterpret_cast<const std::uint8_t*>(trailing.data()), trailing.size()));
  // The length of 7 counts the letters only and leaves out the terminating zero of the literal.
  EXPECT_FALSE(brotli_decompress(reinterpret_cast<const std::uint8_t*>("garbage"), 7));
}

// The extension is compared without regard to case and is looked for in the last path segment
// only: the dot in "/dir.v1/x" belongs to a folder, so that file has no extension and gets the
// general binary type, as "/x" does.
TEST(MimeTypes, ByExtension) {
  for (auto [path, mime] :
       std::vector<std::pair<const char*, const char*>>{{"/a.html", "text/html"},
                                                        {"/a.JS", "text/javascript"},
                                                        {"/f.woff2", "font/woff2"},
                                                        {"/f.woff", "font/woff"},
                                                        {"/i.svg", "image/svg+xml"},
                                                        {"/x", "application/octet-stream"},
                                                        {"/dir.v1/x", "application/octet-stream"},
                                                        {"/m.json", "application/json"}}) {
    EXPECT_EQ(mime_type_for(path), mime) << path;
  }
}

TEST(EventBus, DeliversToListeningWindowsOnce) {
  detail::EventBus bus;
  // Only this first id is kept. The window "main" listens twice to the same event, yet it must
  // appear once among the targets, or it would be sent the event twice.
  std::uint64_t a = bus.listen("terminal-pop-back", "main");
  bus.listen("terminal-pop-back", "main");
  bus.listen("terminal-pop-back", "window-1");
  bus.listen("other", "window-2");
  // Without a label the answer is every window listening to the event. A label narrows that to one
  // window and does not add it: "window-2" listens to another event only, so asking for it gives
  // an empty list.
  EXPECT_EQ(bus.targets("terminal-pop-back", std::nullopt), (std::vector<std::string>{"main", "window-1"}));
  EXPECT_EQ(bus.targets("terminal-pop-back", std::string("window-1")),
            (std::vector<std::string>{"window-1"}));
  EXPECT_TRUE(bus.targets("terminal-pop-back", std::string("window-2")).empty());
  // A refused removal leaves the listener in place, which is why the same id still succeeds for
  // "main" on the next line.
  EXPECT_FALSE(bus.unlisten(a, "window-1"));  // ids belong to their window
  EXPECT_TRUE(bus.unlisten(a, "main"));
  // The second listener of "main" is still registered after the first was removed, so it takes
  // this call to drop the window from the targets.
  bus.forget_window("main");
  EXPECT_EQ(bus.targets("terminal-pop-back", std::nullopt), (std::vector<std::string>{"window-1"}));
  // Colons, slashes and hyphens are allowed in a name. An empty name, a space, or quotes and
  // brackets make it invalid.
  for (auto [name, valid] : std::vector<std::pair<const char*, bool>>{{"zelvo://drag-drop", true},
                                                                      {"native-open-settings", true},
                                                                      {"", false},
                                                                      {"a b", false},
                                                                      {"x');alert(1);('", false}}) {
    EXPECT_EQ(detail::valid_event_name(name), valid) << name;
  }
}

TEST(WorkerPool, RunsTasksBesideEachOther) {
  // The pool size equals the number of tasks that wait for each other. With three threads the
  // fourth task could not start, and the test would hang instead of failing, since no wait here
  // has a time limit.
  detail::WorkerPool pool(4);
  std::mutex mutex;
  std::condition_variable cv;
  int waiting = 0;
  int done = 0;
  // Four tasks that each wait for all four to have started: they only finish when they run at once.
  for (int i = 0; i < 4; ++i) {
    pool.submit([&] {
      std::unique_lock lock(mutex);
      ++waiting;
      // Tasks and the test's own thread sleep on the same condition variable for different
      // conditions. Waking just one could pick a sleeper whose condition is still false and leave
      // the others asleep.
      cv.notify_all();
      // Waiting gives up the mutex, which is what lets the next task get in and count itself. The
      // count never goes down, so the condition stays true for each task that wakes later, and the
      // fourth one finds it true without sleeping.
      cv.wait(lock, [&] { return waiting == 4; });
      ++done;
      cv.notify_all();
    });
  }
  std::unique_lock lock(mutex);
  // The count of finished tasks is read under the same mutex that the tasks hold when they raise
  // it.
  cv.wait(lock, [&] { return done == 4; });
  EXPECT_EQ(done, 4);
}

}  // namespace
}  // namespace zelvo
