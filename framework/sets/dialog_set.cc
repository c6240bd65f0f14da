// The dialog set: message, confirm and ask boxes, open and save choosers.
#include "../core/app_core.h"
#include "embedded_scripts.h"
#include "zelvo/sets.h"

namespace zelvo::sets {

using namespace zelvo::detail;

namespace {

// An absent key and a value of another type both give an empty string, so an optional text cannot
// fail the request: a title of 5 counts as no title.
std::string text_of(const Json& args, const char* key) {
  auto it = args.find(key);
  return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Reads two argument shapes: the three message boxes take their fields from the top level, the
// choosers from the "options" object. Only "message" is required. The caller must have checked the
// command already, since anything that is not a box or "save" becomes an Open request.
Result<DialogRequest> request_of(const std::string& command, const Invoke& invoke) {
  DialogRequest r;
  r.window_label = invoke.window_label();
  const Json& args = invoke.args();
  if (command == "message" || command == "confirm" || command == "ask") {
    Result<std::string> message = invoke.arg<std::string>("message");
    if (!message.ok()) return failure(message.error());
    r.kind = command == "message" ? DialogRequest::Kind::Message
             : command == "ask"   ? DialogRequest::Kind::Ask
                                  : DialogRequest::Kind::Confirm;
    r.message = message.value();
    r.title = text_of(args, "title");
    // The argument called "kind" fills the level; r.kind is the type of dialog and comes from the
    // command.
    r.level = text_of(args, "kind");
    r.ok_label = text_of(args, "okLabel");
    r.cancel_label = text_of(args, "cancelLabel");
    return r;
  }
  // Options that are missing or not an object become an empty object, so the reads below fall back
  // to their defaults.
  const Json options =
      args.contains("options") && args["options"].is_object() ? args["options"] : Json::object();
  r.kind = command == "save" ? DialogRequest::Kind::Save : DialogRequest::Kind::Open;
  r.title = text_of(options, "title");
  r.default_path = text_of(options, "defaultPath");
  r.directory = options.value("directory", false);
  r.multiple = options.value("multiple", false);
  if (options.contains("filters") && options["filters"].is_array()) {
    for (const Json& f : options["filters"]) {
      // Malformed entries are dropped one by one instead of failing the dialog: {"name": "Images",
      // "extensions": ["png", 3]} becomes "Images" with just "png". A filter left without
      // extensions is still passed on.
      if (!f.is_object()) continue;
      std::vector<std::string> extensions;
      if (f.contains("extensions") && f["extensions"].is_array()) {
        for (const Json& e : f["extensions"]) {
          if (e.is_string()) extensions.push_back(e.get<std::string>());
        }
      }
      r.filters.emplace_back(text_of(f, "name"), std::move(extensions));
    }
  }
  return r;
}

}  // namespace

CommandSet dialog() {
  CommandSet set;
  set.name = "dialog";
  set.page_script = std::string(scripts::kDialogOverrides);
  set.handle = [](AppHandle& app, const std::string& command, Invoke& invoke) {
    // This check has to come before request_of, which would turn an unknown command into an open
    // chooser.
    if (command != "message" && command != "confirm" && command != "ask" && command != "open" &&
        command != "save") {
      return invoke.reject("Command " + invoke.command() + " not found");
    }
    Result<DialogRequest> request = request_of(command, invoke);
    if (!request.ok()) return invoke.reject(request.error());
    // The command is answered from the callback, not when the handler returns. The callback holds
    // its own copy of invoke, because the reference passed to the handler may no longer be valid
    // by then.
    app.core()->backend().show_dialog(request.value(),
                                      [invoke](Json answer) { invoke.resolve(std::move(answer)); });
  };
  return set;
}

}  // namespace zelvo::sets
