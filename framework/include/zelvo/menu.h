// Application menus: custom items with ids and accelerators, predefined platform items, separators and
// submenus. Menus are plain data; the backend turns them into a menu bar when installed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "zelvo/result.h"

namespace zelvo {

enum class PredefinedKind {
  Separator,
  About,
  Hide,
  HideOthers,
  ShowAll,
  Quit,
  Undo,
  Redo,
  Cut,
  Copy,
  Paste,
  SelectAll,
  Fullscreen,
  Minimize,
  Maximize,
  CloseWindow,
};

// A parsed accelerator such as "CmdOrCtrl+Shift+R": GDK modifier bits and a GDK key name.
struct Accelerator {
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  bool super = false;
  std::string key;  // GDK key name, e.g. "r", "comma", "F5"
};

// Parses "CmdOrCtrl+," style text. Unknown modifiers or keys are an error.
Result<Accelerator> parse_accelerator(const std::string& text);

struct MenuItem {
  enum class Kind { Custom, Predefined, Submenu };
  Kind kind = Kind::Custom;
  std::string id;    // custom items only; reported in MenuEvent
  std::string text;  // empty: the platform's text (predefined items)
  std::optional<Accelerator> accelerator;
  bool enabled = true;
  PredefinedKind predefined = PredefinedKind::Separator;
  std::vector<MenuItem> children;  // submenus only

  // Builders return an error for an empty id/text or an accelerator that does not parse.
  static Result<MenuItem> custom(std::string id, std::string text,
                                 std::optional<std::string> accelerator = {}, bool enabled = true);
  static Result<MenuItem> predefined_item(PredefinedKind kind, std::string text = {});
  static MenuItem separator();
  static Result<MenuItem> submenu(std::string title, std::vector<MenuItem> items, bool enabled = true);
};

struct Menu {
  std::vector<MenuItem> submenus;  // left to right
};

struct MenuEvent {
  std::string id;
};

}  // namespace zelvo
