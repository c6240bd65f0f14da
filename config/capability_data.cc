/*
 * Turns one static table of command names into two results. The capability is keyed by full names
 * such as "plugin:fs|read", and the manifests hold permission names such as "fs:allow-read", one
 * manifest for each row. Both loops walk the same table, so a command added there appears in both.
 * The capability also ties two shell commands to lists of programs and gives "fs" its path
 * pattern.
 */
#include "quorvel/capability_data.h"

#include <string>
#include <utility>

namespace quorvel {

namespace {

// The pointers own nothing; they stay valid because the table is filled with string literals.
struct SetCommands {
  const char* set;
  std::vector<const char*> commands;
};

// Every framework command the page may call, by set. Any window, local pages only.
const std::vector<SetCommands>& allowed_commands() {
  // Built on the first call and then shared by reference, so callers must not expect a fresh copy.
  // A new name here also changes the totals that context_test.cc checks.
  static const std::vector<SetCommands> table{
      {"app",
       {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "version",
        "zelvo_version"}},
      {"dialog", {"ask", "confirm", "message", "open", "save"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"fs",
       {"exists", "mkdir", "read", "read_dir", "read_file", "read_text_file", "read_text_file_lines",
        "read_text_file_lines_next", "scope-app-index", "scope-app-recursive", "watch"}},
      {"http", {"fetch", "fetch_cancel", "fetch_read_body", "fetch_send"}},
      {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
      {"menu",
       {"append",
        "create_default",
        "get",
        "insert",
        "is_checked",
        "is_enabled",
        "items",
        "new",
        "popup",
        "prepend",
        "remove",
        "remove_at",
        "set_accelerator",
        "set_as_app_menu",
        "set_as_help_menu_for_nsapp",
        "set_as_window_menu",
        "set_as_windows_menu_for_nsapp",
        "set_checked",
        "set_enabled",
        "set_icon",
        "set_text",
        "text"}},
      {"path",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
        "resolve_directory"}},
      {"process", {"exit", "restart"}},
      {"resources", {"close"}},
      {"shell", {"execute", "kill", "open", "spawn", "stdin_write"}},
      {"tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
        "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
      {"webview",
       {"create_webview_window", "get_all_webviews", "internal_toggle_devtools", "webview_position",
        "webview_size"}},
      {"window",
       {"available_monitors",
        "close",
        "create",
        "current_monitor",
        "cursor_position",
        "get_all_windows",
        "inner_position",
        "inner_size",
        "internal_toggle_maximize",
        "is_always_on_top",
        "is_closable",
        "is_decorated",
        "is_enabled",
        "is_focused",
        "is_fullscreen",
        "is_maximizable",
        "is_maximized",
        "is_minimizable",
        "is_minimized",
        "is_resizable",
        "is_visible",
        "monitor_from_point",
        "outer_position",
        "outer_size",
        "primary_monitor",
        "scale_factor",
        "theme",
        "title"}},
  };
  return table;
}

// These numbers link a command's entry to its program list in command_scopes, so they must differ
// from each other. The tests use the bare values 1 and 2.
constexpr int kSpawnScope = 1;
constexpr int kExecuteScope = 2;

}  // namespace

zelvo::Capability resolved_capability() {
  zelvo::Capability capability;
  for (const SetCommands& set : allowed_commands()) {
    for (const char* command : set.commands) {
      zelvo::CapabilityEntry entry;  // local pages, windows "*"
      // The set "shell" and the command "spawn" give "plugin:shell|spawn".
      std::string key = std::string("plugin:") + set.set + "|" + command;
      // The comparison is by exact text: if the table's name changed and this one did not, the
      // entry would keep its default scope and lose its program list.
      if (key == "plugin:shell|spawn") entry.scope = kSpawnScope;
      if (key == "plugin:shell|execute") entry.scope = kExecuteScope;
      // The first use of a key creates its list. A name repeated within a set would get a second
      // entry, which the capability test rejects.
      capability.commands[key].push_back(entry);
    }
  }
  auto program = [](const char* name) { return zelvo::ScopedProgram{name, name, true}; };
  capability.command_scopes[kSpawnScope] = {program("sh"), program("bash"), program("zsh")};
  // The reveal action asks for "open"; on this desktop the folder opens with xdg-open.
  capability.command_scopes[kExecuteScope] = {program("sh"), program("bash"), program("zsh"),
                                              zelvo::ScopedProgram{"open", "xdg-open", true}};
  // The first list holds the allowed patterns, the second the denied ones, here none.
  capability.global_scopes["fs"] = zelvo::GlobalScope{{"$HOME/Quorvel/**"}, {}};
  return capability;
}

std::vector<zelvo::PermissionManifest> permission_manifests() {
  std::vector<zelvo::PermissionManifest> manifests;
  for (const SetCommands& set : allowed_commands()) {
    zelvo::PermissionManifest manifest;
    manifest.set = set.set;
    // The default comes first, so a manifest has one permission more than its set has commands:
    // five for "shell" make six.
    manifest.permissions.push_back(std::string(set.set) + ":default");
    for (const char* command : set.commands) {
      // A copy, because the table's literals cannot be edited.
      std::string name = command;
      for (char& c : name) {
        // Permission names use hyphens, so "read_text_file" becomes "fs:allow-read-text-file",
        // while "scope-app-index" passes unchanged.
        if (c == '_') c = '-';
      }
      manifest.permissions.push_back(std::string(set.set) + ":allow-" + name);
    }
    manifests.push_back(std::move(manifest));
  }
  return manifests;
}

}  // namespace quorvel
