// Commands routed through the real core and command sets with the resolved capability: scopes of the
// shell and file-system sets, remote pages, unknown names.
#include <glib.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "fake_backend.h"
#include "quorvel/capability_data.h"
#include "zelvo/sets.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using testing::Answer;
using zelvo::Json;

class DispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the X characters, so this must be a writable array.
    char pattern[] = "/tmp/quorvel-dispatch-XXXXXX";
    home_ = mkdtemp(pattern);
    // Copied into a string, because the pointer from getenv may no longer be valid after the
    // setenv below.
    old_home_ = getenv("HOME") ? getenv("HOME") : "";
    // Changed before the harness exists, so the scope's $HOME can only mean the temporary folder.
    setenv("HOME", home_.c_str(), 1);
    fs::create_directories(home_ / "Quorvel" / "env-1");
    fs::create_directories(home_ / "private");
    // The unnamed stream is destroyed at the end of the statement, which writes and closes the
    // file before a test reads it.
    std::ofstream(home_ / "Quorvel" / "env-1" / "notes.md") << "line one\nline two\n";
    std::ofstream(home_ / "private" / "token") << "secret";
    // A link inside the scope that leads out of it. The file tests use it to show that a path is
    // judged by where it ends up.
    fs::create_directory_symlink(home_ / "private", home_ / "Quorvel" / "env-1" / "escape");

    zelvo::Context context;
    context.capability = resolved_capability();
    context.config.shell_open = true;
    harness_ = std::make_unique<testing::Harness>(
        std::move(context),
        std::vector<zelvo::CommandSet>{zelvo::sets::shell(), zelvo::sets::process(), zelvo::sets::dialog(),
                                       zelvo::sets::fs(), zelvo::sets::http()},
        [this](zelvo::Invoke& invoke) {
          // Returning false leaves the command unhandled, which the caller sees as a "not found"
          // error.
          if (invoke.command() != "get_port") return false;
          // Lets a test show that a refused call never reached this handler.
          ++app_calls_;
          invoke.resolve(4446);
          return true;
        });
  }
  void TearDown() override {
    setenv("HOME", old_home_.c_str(), 1);
    // Removes the link itself and does not follow it.
    fs::remove_all(home_);
  }

  // The window is "main" for every call; passing false for local makes the call come from a remote
  // page.
  Answer call(const std::string& command, Json args, bool local = true) {
    return harness_->call(command, std::move(args), "main", local);
  }
  // Joins the text without resolving "..", so in_scope("../private/token") still contains the step
  // out of the folder.
  std::string in_scope(const std::string& rest) const { return (home_ / "Quorvel" / rest).string(); }

  fs::path home_;
  std::string old_home_;
  std::unique_ptr<testing::Harness> harness_;
  int app_calls_ = 0;
};

// Runs allowed programs first, to show that arguments and options arrive intact, then names that
// must be refused before anything starts.
TEST_F(DispatchTest, ExecuteRunsOnlyTheProgramsOfItsScope) {
  // With -c, bash takes the next arguments as $0 and $1. "a b" stays one argument, giving "a b-c";
  // joined and split again, it would come out differently.
  Answer bash =
      call("plugin:shell|execute", {{"program", "bash"}, {"args", {"-c", "echo \"$0-$1\"", "a b", "c"}}});
  ASSERT_TRUE(bash.ok) << bash.payload;
  EXPECT_EQ(bash.payload["code"], 0);
  EXPECT_EQ(bash.payload["stdout"], "a b-c\n");

  Answer cwd = call("plugin:shell|execute",
                    {{"program", "sh"}, {"args", {"-c", "pwd"}}, {"options", {{"cwd", in_scope("env-1")}}}});
  ASSERT_TRUE(cwd.ok) << cwd.payload;
  // canonical() resolves links, so the comparison also holds where the temporary folder is reached
  // through one.
  EXPECT_EQ(cwd.payload["stdout"], fs::canonical(home_ / "Quorvel" / "env-1").string() + "\n");

  const fs::path marker = home_ / "ran";
  // The requested name must equal a name in the scope. "xdg-open" is what "open" runs but is not
  // itself a name, and neither a full path nor a trailing space matches.
  for (const char* program : {"python3", "/bin/bash", "xdg-open", "bash ", "touch"}) {
    Answer refused = call("plugin:shell|execute", {{"program", program}, {"args", {marker.string()}}});
    EXPECT_FALSE(refused.ok) << program;
    EXPECT_NE(refused.payload.get<std::string>().find("not allowed"), std::string::npos) << refused.payload;
  }
  // Had "touch" been run with this path, the file would exist.
  EXPECT_FALSE(fs::exists(marker));
  // spawn has the narrower scope: no "open".
  EXPECT_FALSE(call("plugin:shell|spawn", {{"program", "open"}, {"args", {"/"}}, {"onEvent", 1}}).ok);
  EXPECT_FALSE(
      call("plugin:shell|execute", {{"program", "bash"}, {"args", "-c"}}).ok);  // args must be a list
}

// Follows one child from start to exit: a line goes in, both output streams and the exit code come
// back as events, and then its pid is no longer accepted.
TEST_F(DispatchTest, SpawnStreamsOutputAndKillsOnlyItsOwnChildren) {
  // The child waits for a line of input, so it cannot finish before the write below.
  Answer spawned =
      call("plugin:shell|spawn", {{"program", "bash"},
                                  {"args", {"-c", "read line; echo \"got $line\"; echo oops >&2; exit 3"}},
                                  {"onEvent", 9}});
  // The payload is the child's pid, which the later calls pass back.
  ASSERT_TRUE(spawned.ok) << spawned.payload;
  EXPECT_TRUE(call("plugin:shell|stdin_write", {{"pid", spawned.payload}, {"buffer", "hello\n"}}).ok);
  // Output and the exit arrive through the main loop, which this test turns by hand.
  auto seen = [&](const std::string& text) {
    // Up to 2000 rounds with a pause of 5 ms, so a missing event fails after roughly ten seconds
    // and does not hang the test.
    for (int round = 0; round < 2000; ++round) {
      // FALSE means do not block: this handles what is ready and returns.
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
      if (harness_->backend().has_eval("main", text)) return true;
      g_usleep(5000);
    }
    return false;
  };
  // In a raw string \n stays a backslash and an n, which is how JSON writes the line break in the
  // evaluated script.
  EXPECT_TRUE(seen(R"("event":"Stdout","payload":"got hello\n")"));
  EXPECT_TRUE(seen(R"("event":"Stderr","payload":"oops\n")"));
  // The code is the child's own "exit 3"; the signal is null because nothing killed it. The last
  // check of this test needs this event to have arrived.
  EXPECT_TRUE(seen(R"("event":"Terminated","payload":{"code":3,"signal":null})"));
  // Only processes this set started can be signalled or written to.
  EXPECT_FALSE(call("plugin:shell|kill", {{"pid", 1}}).ok);
  EXPECT_FALSE(call("plugin:shell|stdin_write", {{"pid", 1}, {"buffer", "x"}}).ok);
  EXPECT_FALSE(call("plugin:shell|kill", {{"pid", spawned.payload}}).ok);  // it has ended
}

// Covers a child that is still running but no longer reads, which is a different case from a child
// that has ended.
TEST_F(DispatchTest, WritingToAChildThatClosedItsInputFailsAndTheProcessGoesOn) {
  // "exec 0<&-" closes the input, the echo reports that this is done, and the sleep keeps the
  // child alive during the write.
  Answer spawned = call("plugin:shell|spawn",
                        {{"program", "bash"}, {"args", {"-c", "exec 0<&-; echo closed; sleep 30"}}, {"onEvent", 4}});
  ASSERT_TRUE(spawned.ok) << spawned.payload;
  bool closed = false;
  // Writing before the child has closed its end could succeed, since the pipe would buffer the
  // text. So the test waits for "closed" first.
  for (int round = 0; round < 2000 && !closed; ++round) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    closed = harness_->backend().has_eval("main", R"("event":"Stdout","payload":"closed\n")");
    if (!closed) g_usleep(5000);
  }
  ASSERT_TRUE(closed);
  // Without care the broken pipe would end this process with SIGPIPE.
  Answer written = call("plugin:shell|stdin_write", {{"pid", spawned.payload}, {"buffer", "lost\n"}});
  EXPECT_FALSE(written.ok);
  EXPECT_EQ(written.payload, "failed to write to the child's standard input");
  // The failed write leaves the child registered, so it can still be killed, and the sleep does
  // not outlive the test.
  EXPECT_TRUE(call("plugin:shell|kill", {{"pid", spawned.payload}}).ok);
}

TEST_F(DispatchTest, OpenRefusesWhatThePatternDoesNotAdmit) {
  // The open command itself is allowed for local pages, so these refusals come from the check of
  // the argument.
  for (const char* url :
       {"mailto:a", "file:///etc/passwd", "/home/user/Quorvel", "javascript:alert(1)", "ftp://x.y"}) {
    Answer refused = call("plugin:shell|open", {{"path", url}});
    EXPECT_FALSE(refused.ok) << url;
  }
  // No path at all is an error as well.
  EXPECT_FALSE(call("plugin:shell|open", Json::object()).ok);
}

// Uses each command on paths inside the scope first, then tries several ways of leaving it. The
// refusals have to name a forbidden path, so an ordinary "no such file" would not pass.
TEST_F(DispatchTest, FileCommandsStayInsideTheScope) {
  Answer text = call("plugin:fs|read_text_file", {{"path", in_scope("env-1/notes.md")}});
  ASSERT_TRUE(text.ok) << text.payload;
  EXPECT_EQ(text.payload, "line one\nline two\n");
  EXPECT_EQ(call("plugin:fs|exists", {{"path", in_scope("env-1/notes.md")}}).payload, true);
  // Inside the scope a missing file is a normal answer of false; outside it, the same question is
  // an error, as the table below shows.
  EXPECT_EQ(call("plugin:fs|exists", {{"path", in_scope("env-1/none")}}).payload, false);

  Answer bytes = call("plugin:fs|read_file", {{"path", in_scope("env-1/notes.md")}});
  ASSERT_TRUE(bytes.ok);
  // Bytes travel as base64 text: the file's 18 bytes become 24 characters.
  EXPECT_EQ(bytes.payload, "bGluZSBvbmUKbGluZSB0d28K");

  Answer listing = call("plugin:fs|read_dir", {{"path", in_scope("env-1")}});
  ASSERT_TRUE(listing.ok) << listing.payload;
  std::set<std::string> names;
  for (const Json& entry : listing.payload) names.insert(entry["name"].get<std::string>());
  // The link shows up by name in the listing, although reading through it is refused below.
  EXPECT_EQ(names, (std::set<std::string>{"notes.md", "escape"}));

  // None of these three folders exists yet, so the scope check has to accept a path whose parents
  // are still to be made.
  ASSERT_TRUE(
      call("plugin:fs|mkdir", {{"path", in_scope("env-2/a/b")}, {"options", {{"recursive", true}}}}).ok);
  EXPECT_TRUE(fs::is_directory(home_ / "Quorvel" / "env-2" / "a" / "b"));

  Answer lines = call("plugin:fs|read_text_file_lines", {{"path", in_scope("env-1/notes.md")}});
  ASSERT_TRUE(lines.ok);
  // Each answer is a pair of the line, without its line break, and a flag that turns true once
  // there is nothing left.
  EXPECT_EQ(call("plugin:fs|read_text_file_lines_next", {{"rid", lines.payload}}).payload,
            Json({"line one", false}));
  EXPECT_EQ(call("plugin:fs|read_text_file_lines_next", {{"rid", lines.payload}}).payload,
            Json({"line two", false}));
  EXPECT_EQ(call("plugin:fs|read_text_file_lines_next", {{"rid", lines.payload}}).payload,
            Json({nullptr, true}));
  // Reaching the end does not release the reader; closing does, and so the second close fails.
  EXPECT_TRUE(call("plugin:resources|close", {{"rid", lines.payload}}).ok);
  EXPECT_FALSE(call("plugin:resources|close", {{"rid", lines.payload}}).ok);

  struct Case {
    const char* command;
    std::string path;
  };
  // The rows go outside directly, through the link and through "..". The last one names an allowed
  // file by a relative path and is refused too.
  for (const Case& c : std::vector<Case>{
           {"plugin:fs|read_text_file", (home_ / "private" / "token").string()},
           {"plugin:fs|read_text_file", in_scope("env-1/escape/token")},
           {"plugin:fs|read_text_file", in_scope("env-1/../../private/token")},
           {"plugin:fs|read_file", in_scope("../private/token")},
           {"plugin:fs|exists", "/etc/passwd"},
           {"plugin:fs|read_dir", in_scope("env-1/escape")},
           {"plugin:fs|mkdir", (home_ / "private" / "new").string()},
           {"plugin:fs|mkdir", in_scope("env-1/escape/new")},
           {"plugin:fs|watch", "/etc"},
           {"plugin:fs|read_text_file", "Quorvel/env-1/notes.md"},
       }) {
    // Carries the path under both names, since watch takes a list in "paths" and the other
    // commands take "path".
    Json args = {{"path", c.path}, {"paths", {c.path}}, {"onEvent", 1}};
    Answer refused = call(c.command, args);
    EXPECT_FALSE(refused.ok) << c.command << " " << c.path;
    EXPECT_NE(refused.payload.get<std::string>().find("forbidden path"), std::string::npos)
        << refused.payload;
  }
  // Both mkdir rows would end at this folder, one directly and the other through the link.
  EXPECT_FALSE(fs::exists(home_ / "private" / "new"));
}

// Works in two steps, a new folder and then a file inside it, to show that a recursive watch grows
// with the tree.
TEST_F(DispatchTest, WatchReportsChangesBelowNewFoldersToThePage) {
  // The 7 is the page's callback number and comes back in the evaluated script as "runCallback(7".
  Answer watch = call(
      "plugin:fs|watch",
      {{"paths", {in_scope("env-1")}}, {"options", {{"recursive", true}, {"delayMs", 50}}}, {"onEvent", 7}});
  ASSERT_TRUE(watch.ok) << watch.payload;
  fs::create_directories(home_ / "Quorvel" / "env-1" / "src");
  // A folder made after the watch started is watched too.
  ASSERT_TRUE(harness_->backend().wait_for_eval("main", "runCallback(7"));
  // Written only after the folder was reported, so the first report cannot already contain this
  // file.
  std::ofstream(home_ / "Quorvel" / "env-1" / "src" / "new.ts") << "x";
  // The path is searched for as plain text in the script, so it has to be in resolved form.
  const std::string new_file = fs::canonical(home_ / "Quorvel" / "env-1").string() + "/src/new.ts";
  EXPECT_TRUE(harness_->backend().wait_for_eval("main", new_file));
  EXPECT_TRUE(call("plugin:resources|close", {{"rid", watch.payload}}).ok);
  // Watching a folder that does not exist fails at once.
  EXPECT_FALSE(call("plugin:fs|watch", {{"paths", {in_scope("env-9/.git")}}, {"onEvent", 8}}).ok);
}

TEST_F(DispatchTest, RemotePagesAndUnknownNamesAreRefused) {
  // The same call works for a local page, so the refusal below is due to the origin alone.
  EXPECT_TRUE(call("get_port", Json::object()).ok);
  EXPECT_EQ(app_calls_, 1);
  Answer remote_app = call("get_port", Json::object(), /*local=*/false);
  EXPECT_FALSE(remote_app.ok);
  Answer remote_fs = call("plugin:fs|exists", {{"path", in_scope("env-1/notes.md")}}, /*local=*/false);
  EXPECT_FALSE(remote_fs.ok);
  EXPECT_EQ(app_calls_, 1);  // nothing ran for the remote page

  // App commands are matched by whole name and exact case, and the error repeats the name as it
  // was sent.
  EXPECT_EQ(call("get_portx", Json::object()).payload, "Command get_portx not found");
  EXPECT_EQ(call("Get_port", Json::object()).payload, "Command Get_port not found");
  // "set_title" is not in the capability's table, although other window commands are.
  EXPECT_FALSE(call("plugin:window|set_title", {{"title", "x"}}).ok);
  // Allowed by the table but meaningless here: a clear error, no crash.
  for (const char* command : {"plugin:tray|new", "plugin:menu|set_as_help_menu_for_nsapp", "plugin:image|new",
                              "plugin:http|fetch", "plugin:fs|scope-app-index", "plugin:fs|read"}) {
    Answer answer = call(command, {{"clientConfig", {{"url", "https://example.com"}}}});
    EXPECT_FALSE(answer.ok) << command;
    // The page expects an error as text, so the payload's type is checked along with the failure.
    EXPECT_TRUE(answer.payload.is_string()) << command;
  }
  // This name has a space, quotes and parentheses and is refused; the next one, of letters and
  // hyphens, passes.
  EXPECT_FALSE(call("plugin:event|emit", {{"event", "bad name');alert(1);('"}}).ok);
  EXPECT_TRUE(call("plugin:event|emit", {{"event", "terminal-pop-back"}, {"payload", {{"name", "T"}}}}).ok);
}

TEST_F(DispatchTest, PathCommands) {
  // The answer follows the HOME set in SetUp.
  EXPECT_EQ(call("plugin:path|resolve_directory", {{"directory", "home"}}).payload, home_.string());
  // The ".." takes away "b", which leaves /a, and then "c" and "d" are added.
  EXPECT_EQ(call("plugin:path|join", {{"paths", {"/a/b", "../c", "d"}}}).payload, "/a/c/d");
  EXPECT_EQ(call("plugin:path|basename", {{"path", "/a/b.txt"}, {"ext", ".txt"}}).payload, "b");
  EXPECT_EQ(call("plugin:path|dirname", {{"path", "/a/b.txt"}}).payload, "/a");
  // Only the part after the last dot counts, and it comes without the dot.
  EXPECT_EQ(call("plugin:path|extname", {{"path", "/a/b.tar.gz"}}).payload, "gz");
  // The first two ".." cancel "b" and "a"; the third has nothing left to cancel and stays.
  EXPECT_EQ(call("plugin:path|normalize", {{"path", "a/./b/../../.."}}).payload, "..");
  EXPECT_FALSE(call("plugin:path|resolve_directory", {{"directory", "nowhere"}}).ok);
}

}  // namespace
}  // namespace quorvel
