/*
 * Builds the menu bar and acts on its custom items. Each submenu is collected in an ItemList that
 * carries the first failure along the chain, and build_app_menu returns such a failure or the
 * finished menu. Events come back as ids: menu_action_for maps an id to a script or the inspector,
 * and handle_menu_event carries that out in "main". The ids in the two functions must match
 * exactly, because the lookup compares plain strings.
 */
#include "menu/app_menu.h"

#include <vector>

namespace quorvel::shell {
namespace {

using zelvo::MenuItem;
using zelvo::PredefinedKind;
using zelvo::Result;

// Collects items and stops at the first one that fails to build.
class ItemList {
 public:
  // After a failure later items are dropped and the first error is kept, so calls can be chained
  // without a check between them. Returning a reference keeps the whole chain on the same
  // temporary list.
  ItemList& add(Result<MenuItem> item) {
    if (!error_) {
      if (item.ok()) {
        items_.push_back(std::move(item.value()));
      } else {
        error_ = item.error();
      }
    }
    return *this;
  }
  ItemList& separator() { return add(MenuItem::separator()); }
  // Ends the chain: a stored error wins over the collected items, otherwise they are moved out, so
  // call it once per list.
  Result<MenuItem> submenu(const std::string& title) {
    if (error_) return zelvo::failure(*error_);
    return MenuItem::submenu(title, std::move(items_));
  }

 private:
  std::vector<MenuItem> items_;
  std::optional<std::string> error_;
};

Result<MenuItem> predefined(PredefinedKind kind, std::string text = {}) {
  return MenuItem::predefined_item(kind, std::move(text));
}

}  // namespace

Result<zelvo::Menu> build_app_menu() {
  Result<MenuItem> app_menu = ItemList()
                                  .add(MenuItem::custom("about", "About Quorvel"))
                                  .add(MenuItem::custom("settings", "Settings...", "CmdOrCtrl+,"))
                                  .separator()
                                  .add(predefined(PredefinedKind::Hide, "Hide Quorvel"))
                                  .add(predefined(PredefinedKind::HideOthers, "Hide Others"))
                                  .add(predefined(PredefinedKind::ShowAll, "Show All"))
                                  .separator()
                                  .add(predefined(PredefinedKind::Quit, "Quit Quorvel"))
                                  .submenu("Quorvel");
  Result<MenuItem> edit_menu = ItemList()
                                   .add(predefined(PredefinedKind::Undo))
                                   .add(predefined(PredefinedKind::Redo))
                                   .separator()
                                   .add(predefined(PredefinedKind::Cut))
                                   .add(predefined(PredefinedKind::Copy))
                                   .add(predefined(PredefinedKind::Paste))
                                   .add(predefined(PredefinedKind::SelectAll))
                                   .submenu("Edit");
  Result<MenuItem> view_menu = ItemList()
                                   .add(MenuItem::custom("reload", "Reload", "CmdOrCtrl+R"))
                                   .add(MenuItem::custom("forcereload", "Force Reload", "CmdOrCtrl+Shift+R"))
                                   .separator()
                                   .add(predefined(PredefinedKind::Fullscreen, "Toggle Fullscreen"))
                                   .submenu("View");
  Result<MenuItem> window_menu = ItemList()
                                     .add(predefined(PredefinedKind::Minimize))
                                     .add(predefined(PredefinedKind::Maximize, "Zoom"))
                                     .separator()
                                     .add(predefined(PredefinedKind::CloseWindow, "Close Window"))
                                     .submenu("Window");
  Result<MenuItem> developer_menu =
      ItemList().add(MenuItem::custom("devtools", "Web Inspector", "CmdOrCtrl+Alt+I")).submenu("Developer");

  zelvo::Menu menu;
  // Pointers let the loop move each submenu out of its local variable. The order here is the order
  // in the menu, and it also decides which error is returned: if Edit and View both fail, Edit's
  // is reported.
  for (Result<MenuItem>* submenu : {&app_menu, &edit_menu, &view_menu, &window_menu, &developer_menu}) {
    if (!submenu->ok()) return zelvo::failure(submenu->error());
    menu.submenus.push_back(std::move(submenu->value()));
  }
  return menu;
}

// An id without a case gives a default MenuAction, whose kind is None, so the handler leaves the
// page alone. "settings" runs the same script as the open_settings command.
MenuAction menu_action_for(const std::string& id) {
  if (id == "reload") return {MenuAction::Kind::Evaluate, "location.reload()"};
  if (id == "forcereload") return {MenuAction::Kind::Evaluate, "location.reload(true)"};
  if (id == "settings") return {MenuAction::Kind::Evaluate, OPEN_SETTINGS_SCRIPT};
  if (id == "devtools") return {MenuAction::Kind::OpenInspector, {}};
  return {};
}

void handle_menu_event(zelvo::AppHandle& app, const zelvo::MenuEvent& event) {
  std::optional<zelvo::Window> main = app.get_window("main");
  // Checked before the id is looked up, so an event is dropped whatever its item while "main" is
  // missing or is not a single page.
  if (!main || !main->is_single_page()) return;
  const MenuAction action = menu_action_for(event.id);
  switch (action.kind) {
    case MenuAction::Kind::Evaluate:
      (void)main->eval(action.script);  // a failed evaluation is ignored
      break;
    case MenuAction::Kind::OpenInspector:
      (void)main->open_devtools();
      break;
    case MenuAction::Kind::None:
      break;
  }
}

}  // namespace quorvel::shell
