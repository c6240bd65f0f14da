// The application menu and the handler of its custom items.
#pragma once

#include <optional>
#include <string>

#include "zelvo/app.h"
#include "zelvo/menu.h"
#include "zelvo/result.h"

namespace quorvel::shell {

// The page event the Settings item and `open_settings` raise (62 characters).
inline constexpr const char* OPEN_SETTINGS_SCRIPT =
    "window.dispatchEvent(new CustomEvent('native-open-settings'));";

// The menu bar "Quorvel", "Edit", "View", "Window", "Developer". Fails when an item cannot be built.
zelvo::Result<zelvo::Menu> build_app_menu();

// What a custom item does in "main".
struct MenuAction {
  enum class Kind { None, Evaluate, OpenInspector };
  Kind kind = Kind::None;
  std::string script;
};
MenuAction menu_action_for(const std::string& id);

// Acts on "main" only; does nothing when "main" is gone. Evaluation failures are ignored.
void handle_menu_event(zelvo::AppHandle& app, const zelvo::MenuEvent& event);

}  // namespace quorvel::shell
