/*
 * Answers window, webview and menu commands from pages, mostly by passing them on to the backend.
 * State queries are admitted by a fixed list of names, and a few actions are handled one by one;
 * the webview set reuses the same handlers under other command names. Queries and actions on an
 * existing window go to the one named by "label", else to the calling window. Creating a window
 * first turns the page's options into a WindowConfig, and a missing label or refused address ends
 * the command before the backend is asked.
 */
#include "window_commands.h"

#include <set>

#include "../core/app_core.h"

namespace zelvo::detail {

namespace {

// The gate for page queries: window_set forwards a command to query only when its name is in this
// set, so a new query must be added here to be reachable. The set is built once, on first use.
const std::set<std::string>& window_queries() {
  static const std::set<std::string> queries{"available_monitors",
                                             "current_monitor",
                                             "cursor_position",
                                             "get_all_windows",
                                             "inner_position",
                                             "inner_size",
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
                                             "title"};
  return queries;
}

// The window a command names with "label", else the calling one.
std::string target_label(const Invoke& invoke) {
  const Json& args = invoke.args();
  // A label that is not a string is treated as absent, so the command then applies to the calling
  // window.
  if (args.contains("label") && args["label"].is_string()) return args["label"].get<std::string>();
  return invoke.window_label();
}

void query(AppHandle& app, Invoke& invoke, const std::string& what) {
  std::string q = what == "monitor_from_point" ? "current_monitor" : what;
  invoke.answer(app.core()->backend().window_query(target_label(invoke), q));
}

void create(AppHandle& app, Invoke& invoke) {
  const Json& args = invoke.args();
  // Settings may come nested or flat: {"options": {"label": "a"}} and {"label": "a"} give the same
  // window. An "options" value that is not an object is ignored and the arguments themselves are
  // read.
  Json options = args.contains("options") && args["options"].is_object() ? args["options"] : args;
  Result<WindowConfig> config = window_config_from(options);
  if (!config.ok()) return invoke.reject(config.error());
  invoke.answer(app.core()->backend().create_window(config.value()));
}

}  // namespace

// Builds the settings with a default for whatever the page leaves out, except the label, which
// must be present and not empty. The address is sorted by its prefix into external, application or
// refused.
Result<WindowConfig> window_config_from(const Json& options) {
  WindowConfig config;
  std::string label = options.value("label", "");
  if (label.empty()) return failure("a window label is required");
  config.label = label;
  std::string url = options.value("url", "index.html");
  // rfind with position 0 can match only at the start, so it is a prefix test. These two branches
  // must precede the "://" check, which would refuse their addresses too.
  if (url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0) {
    config.url = WindowUrl::external(url);
  } else if (url.rfind("zelvo://localhost/", 0) == 0) {
    config.url = WindowUrl::app(url.substr(std::string("zelvo://localhost/").size()));
  } else if (url.find("://") != std::string::npos || url.rfind("javascript:", 0) == 0 ||
             url.rfind("data:", 0) == 0 || url.rfind("file:", 0) == 0) {
    return failure("window address not allowed: " + url);
  } else {
    // What remains is taken as an application path, for example "settings.html" or the default
    // "index.html".
    config.url = WindowUrl::app(url);
  }
  config.title = options.value("title", std::string("Zelvo App"));
  config.size = {options.value("width", 800), options.value("height", 600)};
  if (options.contains("minWidth") || options.contains("minHeight")) {
    // One given bound is enough to set the limit, and the other falls back to 0: minWidth 400
    // alone gives 400 by 0.
    config.min_size = Size{options.value("minWidth", 0), options.value("minHeight", 0)};
  }
  if (options.contains("maxWidth") || options.contains("maxHeight")) {
    // The missing side falls back to 1 << 15, which is 32768: maxWidth 1000 alone gives 1000 by
    // 32768.
    config.max_size = Size{options.value("maxWidth", 1 << 15), options.value("maxHeight", 1 << 15)};
  }
  config.center = options.value("center", false);
  config.resizable = options.value("resizable", true);
  config.maximized = options.value("maximized", false);
  config.visible = options.value("visible", true);
  config.decorations = options.value("decorations", true);
  config.focus = options.value("focus", true);
  return config;
}

CommandSet window_set() {
  CommandSet set;
  set.name = "window";
  set.handle = [](AppHandle& app, const std::string& command, Invoke& invoke) {
    if (window_queries().count(command)) return query(app, invoke, command);
    if (command == "create") return create(app, invoke);
    if (command == "close") return invoke.answer(app.core()->backend().close_window(target_label(invoke)));
    if (command == "internal_toggle_maximize") {
      return invoke.answer(app.core()->backend().toggle_maximize(target_label(invoke)));
    }
    invoke.reject("Command " + invoke.command() + " not found");
  };
  return set;
}

CommandSet webview_set() {
  CommandSet set;
  set.name = "webview";
  set.handle = [](AppHandle& app, const std::string& command, Invoke& invoke) {
    if (command == "create_webview_window") return create(app, invoke);
    // The query names passed here are the window set's own, so they must match entries in
    // window_queries, although that list is not consulted on this path.
    if (command == "get_all_webviews") return query(app, invoke, "get_all_windows");
    if (command == "webview_position") return query(app, invoke, "inner_position");
    if (command == "webview_size") return query(app, invoke, "inner_size");
    if (command == "internal_toggle_devtools")
      return invoke.answer(app.core()->backend().open_devtools(target_label(invoke)));
    invoke.reject("Command " + invoke.command() + " not found");
  };
  return set;
}

CommandSet menu_set() {
  CommandSet set;
  set.name = "menu";
  // Every menu command is rejected with this one reason, whatever its name or arguments.
  set.handle = [](AppHandle&, const std::string&, Invoke& invoke) {
    invoke.reject(invoke.command() + ": the application menu is built by the application, not by pages");
  };
  return set;
}

}  // namespace zelvo::detail
