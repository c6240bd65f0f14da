// The sets every application has. What cannot mean anything on this desktop (tray icons, the macOS
// application menus, native images) answers a clear error.
#include "../core/core_sets.h"

#include "../core/app_core.h"
#include "../core/fs_scope.h"
#include "path_commands.h"
#include "resources.h"
#include "window_commands.h"

namespace zelvo::detail {

namespace {

// The handler keeps its own copy of the reason and rejects whatever command arrives, with
// invoke.command() in front of the reason. As the set is still registered under its name, a page
// gets this explanation for each call to it.
CommandSet unsupported_set(std::string name, std::string reason) {
  CommandSet set;
  set.name = name;
  set.handle = [reason](AppHandle&, const std::string&, Invoke& invoke) {
    invoke.reject(invoke.command() + ": " + reason);
  };
  return set;
}

// Answers straight from the application's context. Every matching branch returns, so the final
// reject is reached only by a command that none of them knows.
CommandSet app_set() {
  CommandSet set;
  set.name = "app";
  set.handle = [](AppHandle& app, const std::string& command, Invoke& invoke) {
    const Context& context = app.context();
    if (command == "name") return invoke.resolve(context.package.name);
    if (command == "version") return invoke.resolve(context.package.version.to_string());
    if (command == "identifier") return invoke.resolve(context.config.identifier);
    if (command == "bundle_type") return invoke.resolve(nullptr);
    if (command == "zelvo_version") return invoke.resolve("0.1.0");
    // Both commands succeed with null and register nothing, so a page that calls them carries on
    // without an error.
    if (command == "register_listener" || command == "remove_listener") return invoke.resolve(nullptr);
    invoke.reject("Command " + invoke.command() + " not found");
  };
  return set;
}

// The event name is read and checked before the command is looked at. All four commands therefore
// need a valid "event", even unlisten, which then works only with the id and the window label. A
// new command that takes no event must be handled above that check.
CommandSet event_set() {
  CommandSet set;
  set.name = "event";
  set.handle = [](AppHandle& app, const std::string& command, Invoke& invoke) {
    std::shared_ptr<AppCore> core = app.core();
    Result<std::string> event = invoke.arg<std::string>("event");
    if (!event.ok()) return invoke.reject(event.error());
    if (!valid_event_name(event.value())) {
      return invoke.reject("invalid event name: " + event.value());
    }
    const Json& args = invoke.args();
    // A missing payload is sent on as JSON null, not refused.
    Json payload = args.contains("payload") ? args["payload"] : Json();
    if (command == "listen")
      return invoke.resolve(core->events().listen(event.value(), invoke.window_label()));
    if (command == "unlisten") {
      Result<std::uint64_t> id = invoke.arg<std::uint64_t>("eventId");
      if (!id.ok()) return invoke.reject(id.error());
      // The calling window's label goes with the id, as it did in listen, because the id alone
      // does not say which window is asking.
      core->events().unlisten(id.value(), invoke.window_label());
      return invoke.resolve();
    }
    if (command == "emit") {
      core->emit(event.value(), payload, std::nullopt);
      return invoke.resolve();
    }
    if (command == "emit_to") {
      // The target is a window label, or {kind, label} as the page interface sends it.
      std::string label;
      // Only the label of an object target is used: {"kind": "Window", "label": "main"} and plain
      // "main" both give "main". A missing target, or an object without a label, leaves the string
      // empty and is rejected below.
      if (args.contains("target") && args["target"].is_string()) label = args["target"].get<std::string>();
      if (args.contains("target") && args["target"].is_object()) label = args["target"].value("label", "");
      if (label.empty())
        return invoke.reject(invalid_args_error(invoke.command(), "target", "expected a window label"));
      core->emit(event.value(), payload, label);
      return invoke.resolve();
    }
    invoke.reject("Command " + invoke.command() + " not found");
  };
  return set;
}

CommandSet resources_set() {
  CommandSet set;
  set.name = "resources";
  set.handle = [](AppHandle&, const std::string& command, Invoke& invoke) {
    if (command != "close") return invoke.reject("Command " + invoke.command() + " not found");
    Result<std::uint32_t> rid = invoke.arg<std::uint32_t>("rid");
    if (!rid.ok()) return invoke.reject(rid.error());
    // The table is asked with the caller's label as well as the id, and a false answer is reported
    // as a resource that does not exist.
    if (!ResourceTable::instance().close(rid.value(), invoke.window_label())) {
      return invoke.reject("no such resource: " + std::to_string(rid.value()));
    }
    invoke.resolve();
  };
  return set;
}

}  // namespace

// Builds the sets afresh on each call. tray and image are included although they only reject, so
// that their commands get the specific reason.
std::vector<CommandSet> core_sets() {
  std::vector<CommandSet> sets;
  sets.push_back(app_set());
  sets.push_back(event_set());
  sets.push_back(resources_set());
  sets.push_back(path_set());
  sets.push_back(window_set());
  sets.push_back(webview_set());
  sets.push_back(menu_set());
  sets.push_back(unsupported_set("tray", "tray icons are not available on this desktop"));
  sets.push_back(unsupported_set("image", "native images are not available to pages here"));
  return sets;
}

}  // namespace zelvo::detail
