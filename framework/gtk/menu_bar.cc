// The menu bar: custom items report their id; predefined items act on the focused window.
#include "gtk_backend.h"

namespace zelvo::detail {

namespace {

// What on_activate needs to know about the item that fired. build_item allocates one for each item
// it connects and hands it to GTK together with free_item. The id decides the route: a filled one
// is reported to the core, an empty one sends kind to run_predefined, so kind is read only when id
// is empty.
struct ItemData {
  GtkBackend* backend;
  std::string id;
  PredefinedKind kind;
};

// GTK calls this when the signal connection is torn down, as happens when the menu item is
// destroyed. The data therefore lives exactly as long as on_activate can still be called with it.
void free_item(gpointer data, GClosure*) { delete static_cast<ItemData*>(data); }

// The target window is looked up at the moment of activation, because a predefined item acts on
// whichever window has the focus by then. With none focused, w and window are null and the window
// and editing cases do nothing, while Quit still works.
void run_predefined(GtkBackend* backend, PredefinedKind kind) {
  WebWindow* w = backend->focused_window();
  GtkWindow* window = w ? GTK_WINDOW(w->window) : nullptr;
  auto edit = [&](const char* command) {
    if (w) webkit_web_view_execute_editing_command(w->view, command);
  };
  switch (kind) {
    case PredefinedKind::Quit:
      backend->core().request_exit(0);
      break;
    case PredefinedKind::Hide:
      if (window) gtk_window_iconify(window);
      break;
    case PredefinedKind::HideOthers:
      // Other applications' windows are the window manager's business here.
      break;
    case PredefinedKind::ShowAll:
      if (window) gtk_window_deiconify(window);
      break;
    case PredefinedKind::Undo:
      edit(WEBKIT_EDITING_COMMAND_UNDO);
      break;
    case PredefinedKind::Redo:
      edit(WEBKIT_EDITING_COMMAND_REDO);
      break;
    case PredefinedKind::Cut:
      edit(WEBKIT_EDITING_COMMAND_CUT);
      break;
    case PredefinedKind::Copy:
      edit(WEBKIT_EDITING_COMMAND_COPY);
      break;
    case PredefinedKind::Paste:
      edit(WEBKIT_EDITING_COMMAND_PASTE);
      break;
    case PredefinedKind::SelectAll:
      edit(WEBKIT_EDITING_COMMAND_SELECT_ALL);
      break;
    case PredefinedKind::Fullscreen:
      if (window) {
        // The GdkWindow is null until the window is realized; full is then false and the toggle
        // asks for full screen. The state is read from GDK because GtkWindow in GTK 3 has no
        // getter for it.
        GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
        bool full = gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN);
        full ? gtk_window_unfullscreen(window) : gtk_window_fullscreen(window);
      }
      break;
    case PredefinedKind::Minimize:
      if (window) gtk_window_iconify(window);
      break;
    case PredefinedKind::Maximize:
      if (window)
        gtk_window_is_maximized(window) ? gtk_window_unmaximize(window) : gtk_window_maximize(window);
      break;
    case PredefinedKind::CloseWindow:
      // Closing this way raises "delete-event", so the application is asked first and can keep the
      // window. Destroying the widget here would skip that question.
      if (window) gtk_window_close(window);
      break;
    case PredefinedKind::About:
    case PredefinedKind::Separator:
      break;
  }
}

void on_activate(GtkMenuItem*, gpointer data) {
  auto* item = static_cast<ItemData*>(data);
  if (!item->id.empty()) {
    item->backend->core().deliver_menu_event(item->id);
  } else {
    run_predefined(item->backend, item->kind);
  }
}

// Both members point to string literals, so the struct is returned by value and nobody frees them.
// A null accelerator means the item has no default shortcut.
struct PredefinedText {
  const char* text;
  const char* accelerator;  // GTK accelerator syntax
};

PredefinedText predefined_text(PredefinedKind kind) {
  switch (kind) {
    case PredefinedKind::About:
      return {"About", nullptr};
    case PredefinedKind::Hide:
      return {"Hide", "<Control>h"};
    case PredefinedKind::HideOthers:
      return {"Hide Others", nullptr};
    case PredefinedKind::ShowAll:
      return {"Show All", nullptr};
    case PredefinedKind::Quit:
      return {"Quit", "<Control>q"};
    case PredefinedKind::Undo:
      return {"Undo", "<Control>z"};
    case PredefinedKind::Redo:
      return {"Redo", "<Control><Shift>z"};
    case PredefinedKind::Cut:
      return {"Cut", "<Control>x"};
    case PredefinedKind::Copy:
      return {"Copy", "<Control>c"};
    case PredefinedKind::Paste:
      return {"Paste", "<Control>v"};
    case PredefinedKind::SelectAll:
      return {"Select All", "<Control>a"};
    case PredefinedKind::Fullscreen:
      return {"Toggle Fullscreen", "F11"};
    case PredefinedKind::Minimize:
      return {"Minimize", "<Control>m"};
    case PredefinedKind::Maximize:
      return {"Zoom", nullptr};
    case PredefinedKind::CloseWindow:
      return {"Close Window", "<Control>w"};
    case PredefinedKind::Separator:
      return {"", nullptr};
  }
  // The switch has no default case, so a kind it does not list ends here with an empty label and
  // no shortcut.
  return {"", nullptr};
}

// Declared ahead because build_submenu and build_item call each other, which is how menus nest to
// whatever depth the model has.
GtkWidget* build_item(const MenuItem& item, GtkBackend* backend, GtkAccelGroup* accel);

GtkWidget* build_submenu(const MenuItem& item, GtkBackend* backend, GtkAccelGroup* accel) {
  GtkWidget* top = gtk_menu_item_new_with_label(item.text.c_str());
  GtkWidget* menu = gtk_menu_new();
  gtk_menu_set_accel_group(GTK_MENU(menu), accel);
  for (const MenuItem& child : item.children)
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), build_item(child, backend, accel));
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), menu);
  gtk_widget_set_sensitive(top, item.enabled);
  return top;
}

// Submenus and separators return early; what is left is a labelled item, whose shortcut comes from
// the model for a custom item and from predefined_text for a predefined one.
GtkWidget* build_item(const MenuItem& item, GtkBackend* backend, GtkAccelGroup* accel) {
  if (item.kind == MenuItem::Kind::Submenu) return build_submenu(item, backend, accel);
  if (item.kind == MenuItem::Kind::Predefined && item.predefined == PredefinedKind::Separator) {
    return gtk_separator_menu_item_new();
  }
  guint key = 0;
  GdkModifierType mods = GdkModifierType(0);
  std::string text = item.text;
  if (item.kind == MenuItem::Kind::Custom) {
    if (item.accelerator) {
      // An unknown key name yields GDK_KEY_VoidSymbol, not 0, which is why the check before adding
      // the accelerator tests for both.
      key = gdk_keyval_from_name(item.accelerator->key.c_str());
      // Combined in an int because or-ing these enum values gives an int in C++. Ctrl with Shift
      // is 4 | 1 = 5, cast back to the GDK type at the end.
      int m = 0;
      if (item.accelerator->ctrl) m |= GDK_CONTROL_MASK;
      if (item.accelerator->shift) m |= GDK_SHIFT_MASK;
      if (item.accelerator->alt) m |= GDK_MOD1_MASK;
      if (item.accelerator->super) m |= GDK_SUPER_MASK;
      mods = GdkModifierType(m);
    }
  } else {
    PredefinedText defaults = predefined_text(item.predefined);
    // A text from the model wins; the built-in label only fills an empty one. The default shortcut
    // applies in both cases.
    if (text.empty()) text = defaults.text;
    if (defaults.accelerator) gtk_accelerator_parse(defaults.accelerator, &key, &mods);
  }
  GtkWidget* widget = gtk_menu_item_new_with_label(text.c_str());
  gtk_widget_set_sensitive(widget, item.enabled);
  if (key != 0 && key != GDK_KEY_VoidSymbol) {
    gtk_widget_add_accelerator(widget, "activate", accel, key, mods, GTK_ACCEL_VISIBLE);
  }
  // The id is blanked for predefined items even if the model carries one, since on_activate tells
  // the two sorts apart by it alone.
  auto* data = new ItemData{backend, item.kind == MenuItem::Kind::Custom ? item.id : "", item.predefined};
  g_signal_connect_data(widget, "activate", G_CALLBACK(on_activate), data, free_item, GConnectFlags(0));
  return widget;
}

}  // namespace

// The shortcuts land in accel_group, which must also be added to the window showing the bar, or
// they never fire. The items keep the raw backend pointer, so the backend must outlive them. The
// bar is returned with a floating reference, which the container it is put into takes over.
GtkWidget* build_menu_bar(const Menu& menu, GtkBackend* backend, GtkAccelGroup* accel_group) {
  GtkWidget* bar = gtk_menu_bar_new();
  for (const MenuItem& item : menu.submenus) {
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), build_item(item, backend, accel_group));
  }
  return bar;
}

}  // namespace zelvo::detail
