// The configuration built into the program: identity, the main window and the resolved capability.
#include <gtest/gtest.h>

#include <set>

#include "quorvel/app_context.h"
#include "quorvel/capability_data.h"

namespace quorvel {
namespace {

// Repeats the values of build_app_context() as literals, so that a deliberate change there needs
// the same change here.
TEST(AppContext, HoldsTheProductAndTheMainWindow) {
  zelvo::Context context = build_app_context();
  EXPECT_EQ(context.config.product_name, "Quorvel");
  EXPECT_EQ(context.config.version, "0.1.0");
  // The exact identifier is left open; it only has to be present.
  EXPECT_FALSE(context.config.identifier.empty());
  EXPECT_EQ(context.package.name, "Quorvel");
  EXPECT_EQ(context.package.version.to_string(), "0.1.0");
  EXPECT_EQ(context.package.description, "Collaborative Development Environment");
  EXPECT_EQ(context.package.description.size(), 37u);
  EXPECT_EQ(context.package.crate_name, "quorvel");
  EXPECT_TRUE(context.config.csp.empty());
  EXPECT_TRUE(context.config.shell_open);
  EXPECT_EQ(context.config.dev_url, "http://localhost:9000/");
  // The count comes from the framework's script list, so a script added or dropped there fails
  // here.
  EXPECT_EQ(context.global_scripts.size(), 6u);

  // Stops the test on a wrong count, because the next line takes element 0.
  ASSERT_EQ(context.config.windows.size(), 1u);
  const zelvo::WindowConfig& main = context.config.windows[0];
  EXPECT_EQ(main.label, "main");
  EXPECT_TRUE(main.create);
  EXPECT_EQ(main.url.kind, zelvo::WindowUrl::Kind::App);
  EXPECT_EQ(main.url.value, "index.html");
  EXPECT_EQ(main.title, "Quorvel");
  EXPECT_EQ(main.size.width, 1400);
  EXPECT_EQ(main.size.height, 900);
  ASSERT_TRUE(main.min_size);
  EXPECT_EQ(main.min_size->width, 800);
  EXPECT_EQ(main.min_size->height, 600);
  // main_window() leaves max_size unset, so this checks the framework's default.
  EXPECT_FALSE(main.max_size);
  EXPECT_TRUE(main.center);
  EXPECT_TRUE(main.maximized);
  // This and the next two values are not set by main_window() either; they hold the framework's
  // defaults in place.
  EXPECT_TRUE(main.resizable);
  EXPECT_TRUE(main.visible);
  EXPECT_TRUE(main.drag_drop);
}

// Counts the commands in total and by set, then checks the scopes. Adding a command means raising
// both the total and the number of its set.
TEST(Capability, ListsTheCommandsOfEverySet) {
  zelvo::Capability capability = resolved_capability();
  // The sum of the per-set numbers below, from 7 for "app" to 28 for "window".
  EXPECT_EQ(capability.commands.size(), 118u);
  std::map<std::string, int> per_set;
  for (const auto& [name, entries] : capability.commands) {
    // rfind with position 0 can match only at the start, so this is a prefix test.
    ASSERT_EQ(name.rfind("plugin:", 0), 0u) << name;
    // The prefix is 7 characters long. In "plugin:fs|read" the bar is at 9, so 9 - 7 = 2
    // characters are taken, "fs".
    per_set[name.substr(7, name.find('|') - 7)]++;
    // Exactly one entry makes entries[0] valid below and also catches a command listed twice in
    // its set.
    ASSERT_EQ(entries.size(), 1u) << name;
    EXPECT_TRUE(entries[0].local_only) << name;
    EXPECT_EQ(entries[0].windows, std::vector<std::string>{"*"}) << name;
  }
  // Comparing whole maps also fails on a set that is not expected, not just on a wrong number.
  EXPECT_EQ(per_set, (std::map<std::string, int>{{"app", 7},
                                                 {"dialog", 5},
                                                 {"event", 4},
                                                 {"fs", 11},
                                                 {"http", 4},
                                                 {"image", 5},
                                                 {"menu", 22},
                                                 {"path", 8},
                                                 {"process", 2},
                                                 {"resources", 1},
                                                 {"shell", 5},
                                                 {"tray", 11},
                                                 {"webview", 5},
                                                 {"window", 28}}));
  // Plain numbers, since the named constants are private to capability_data.cc.
  EXPECT_EQ(capability.commands.at("plugin:shell|spawn")[0].scope, 1);
  EXPECT_EQ(capability.commands.at("plugin:shell|execute")[0].scope, 2);
  // Collects only the names a page asks for, so the program behind "open" is not checked here.
  auto names = [](const std::vector<zelvo::ScopedProgram>* scope) {
    std::vector<std::string> out;
    for (const auto& p : *scope) out.push_back(p.name);
    return out;
  };
  EXPECT_EQ(names(capability.command_scope(1)), (std::vector<std::string>{"sh", "bash", "zsh"}));
  EXPECT_EQ(names(capability.command_scope(2)), (std::vector<std::string>{"sh", "bash", "zsh", "open"}));
  // The pointer has to be valid before the next two lines read through it.
  ASSERT_TRUE(capability.global_scope("fs"));
  EXPECT_EQ(capability.global_scope("fs")->allow, std::vector<std::string>{"$HOME/Quorvel/**"});
  EXPECT_TRUE(capability.global_scope("fs")->deny.empty());
  // "http" has commands in the table but no scope of its own.
  EXPECT_FALSE(capability.global_scope("http"));
  // One manifest for each set, 14 here.
  EXPECT_EQ(permission_manifests().size(), per_set.size());
}

// Asks the capability directly, without running a command. The rows vary the name, the window
// label and the origin separately.
TEST(Capability, DecidesByCommandWindowAndOrigin) {
  zelvo::Capability capability = resolved_capability();
  struct Case {
    const char* command;
    const char* window;
    bool local;
    bool allowed;
  };
  // Names match whole and by exact case, so a trailing space or "Shell" is refused. "title" being
  // allowed says nothing about "set_title", and labels other than "main" pass because entries hold
  // for all windows.
  for (const Case& c : std::vector<Case>{
           {"plugin:window|title", "main", true, true},
           {"plugin:window|set_title", "main", true, false},
           {"plugin:window|set_size", "main", true, false},
           {"plugin:window|set_focus", "main", true, false},
           {"plugin:window|hide", "main", true, false},
           {"plugin:window|close", "main", true, true},
           {"plugin:window|create", "window-1", true, true},
           {"plugin:fs|read_text_file", "external-1734567890123", true, true},
           {"plugin:fs|read_text_file", "external-1734567890123", false, false},
           {"plugin:shell|open", "main", false, false},
           {"plugin:fs|write_text_file", "main", true, false},
           {"plugin:fs|remove", "main", true, false},
           {"plugin:shell|open ", "main", true, false},
           {"plugin:Shell|open", "main", true, false},
           {"get_port", "main", true, false},  // the shell's own commands are not in the table
       }) {
    // The message names the window and origin, as the same command appears in several rows.
    EXPECT_EQ(capability.check(c.command, c.window, c.local).ok(), c.allowed)
        << c.command << " in " << c.window << (c.local ? "" : " (remote page)");
  }
  // A remote page may call none of them.
  for (const auto& [name, entries] : capability.commands) {
    EXPECT_FALSE(capability.check(name, "external-1734567890123", false).ok()) << name;
  }
}

}  // namespace
}  // namespace quorvel
