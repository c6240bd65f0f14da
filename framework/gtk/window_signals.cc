// Signals of a window and its web view: lifecycle events, the first commit, keys, window.open and drops.
#include <cstdio>
#include <cstring>

#include "../core/bridge_request.h"
#include "../core/context_menu.h"
#include "../core/last_drop.h"
#include "../sets/shell_open.h"
#include "gtk_backend.h"

namespace zelvo::detail {

namespace {

void deliver(WebWindow* w, WindowEventKind kind) {
  if (w->backend) w->backend->core().deliver_window_event(w->label, WindowEvent{kind});
}

void on_destroy(GtkWidget*, gpointer data) {
  auto* w = static_cast<WebWindow*>(data);
  if (w->backend) w->backend->forget(w);  // deletes w
}

// The window manager's close (and gtk_window_close): destroyed unless the handler keeps the window.
gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* w = static_cast<WebWindow*>(data);
  bool prevented = false;
  if (w->backend)
    w->backend->core().deliver_window_event(w->label,
                                            WindowEvent{WindowEventKind::CloseRequested, &prevented});
  return prevented ? TRUE : FALSE;
}

gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
  deliver(static_cast<WebWindow*>(data), WindowEventKind::Focused);
  return FALSE;
}

gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
  deliver(static_cast<WebWindow*>(data), WindowEventKind::Unfocused);
  return FALSE;
}

gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer data) {
  deliver(static_cast<WebWindow*>(data), WindowEventKind::Resized);
  return FALSE;
}

// The last resort of the navigation policy below, for loads that never ask about a response (such as
// about:blank): a window made for our pages goes back to where it was.
bool returned_to_our_page(WebWindow* w, WebKitWebView* view) {
  const gchar* uri = webkit_web_view_get_uri(view);
  if (!w->app_page || (uri && is_app_uri(uri))) return false;
  std::fprintf(stderr, "[Zelvo] window %s left our pages for %s; going back\n", w->label.c_str(), uri ? uri : "");
  const std::string back = w->last_app_uri.empty() ? "zelvo://localhost/" : w->last_app_uri;
  webkit_web_view_load_uri(view, back.c_str());
  return true;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* w = static_cast<WebWindow*>(data);
  if (event != WEBKIT_LOAD_COMMITTED) return;
  if (returned_to_our_page(w, view) || w->committed) return;
  // Scripts evaluated before the first commit would land in the empty document and be lost.
  w->committed = true;
  std::vector<std::string> pending = std::move(w->pending);
  for (const std::string& script : pending) {
    webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
  }
}

void on_uri(WebKitWebView* view, GParamSpec*, gpointer data) {
  auto* w = static_cast<WebWindow*>(data);
  const gchar* uri = webkit_web_view_get_uri(view);
  if (w->app_page && uri && is_app_uri(uri)) w->last_app_uri = uri;
}

// A window made for our pages shows only our pages at top level. WebKitGTK tells the main frame from
// the others only when a response arrives, so any other main-frame load is stopped there; a web or mail
// address goes to the desktop's handler instead, as the page's links do. Frames may load what they like,
// except a document of our scheme: framed by a remote page it would be the whole app under that page's
// control, and in a frame of our own page it would share our origin with whatever put it there. Our
// pages never frame their own documents.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  auto* w = static_cast<WebWindow*>(data);
  if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  const gchar* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
  const bool ours = uri && is_app_uri(uri);
  if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) {
    if (!ours) return FALSE;
    webkit_policy_decision_ignore(decision);
    std::fprintf(stderr, "[Zelvo] window %s refused our page %s in a frame\n", w->label.c_str(), uri);
    return TRUE;
  }
  if (!w->app_page || ours) return FALSE;
  webkit_policy_decision_ignore(decision);
  std::fprintf(stderr, "[Zelvo] window %s shows only our pages; refused %s\n", w->label.c_str(), uri ? uri : "");
  if (uri && shell_open_allowed(uri)) (void)open_with_system(uri);
  return TRUE;
}

void on_title(WebKitWebView* view, GParamSpec*, gpointer data) {
  auto* w = static_cast<WebWindow*>(data);
  const gchar* title = webkit_web_view_get_title(view);
  if (w->follows_page_title && title && *title) gtk_window_set_title(GTK_WINDOW(w->window), title);
}

void on_view_close(WebKitWebView*, gpointer data) {
  gtk_window_close(GTK_WINDOW(static_cast<WebWindow*>(data)->window));
}

void on_ready_to_show(WebKitWebView* view, gpointer data) {
  auto* w = static_cast<WebWindow*>(data);
  WebKitWindowProperties* props = webkit_web_view_get_window_properties(view);
  GdkRectangle geometry{};
  webkit_window_properties_get_geometry(props, &geometry);
  if (geometry.width > 0 && geometry.height > 0) {
    gtk_window_resize(GTK_WINDOW(w->window), geometry.width, geometry.height);
  }
  gtk_widget_show_all(w->window);
}

// window.open: a same-scheme address becomes a framework window when our page asked the bridge for it
// first (WebKitGTK does not say which frame calls, so a frame of another origin has no ticket); web
// addresses go to the system browser; everything else is refused.
GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer data) {
  auto* w = static_cast<WebWindow*>(data);
  if (!w->backend) return nullptr;
  const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const gchar* opener = webkit_web_view_get_uri(view);
  if (!uri || !opener || !is_app_uri(opener)) return nullptr;
  if (is_app_uri(uri)) {
    std::string wanted;
    if (!w->backend->window_tickets().redeem(w->label, uri, WindowTickets::Clock::now(), &wanted)) {
      std::fprintf(stderr, "[Zelvo] refused a window for %s: not opened by our page\n", uri);
      return nullptr;
    }
    // A named window is labelled by its name, so that the page's next window.open of that name finds it.
    const gchar* name = webkit_navigation_action_get_frame_name(action);
    if (name && *name && name[0] != '_') wanted = name;
    WindowConfig config;
    config.label = w->backend->unique_label(wanted);
    config.title = gtk_window_get_title(GTK_WINDOW(w->window));
    config.size = {800, 600};
    std::string error;
    WebWindow* popup = w->backend->make_window(config, view, &error);
    if (!popup) return nullptr;
    popup->follows_page_title = true;
    popup->last_app_uri = uri;
    g_signal_connect(popup->view, "ready-to-show", G_CALLBACK(on_ready_to_show), popup);
    return GTK_WIDGET(popup->view);
  }
  if (shell_open_allowed(uri)) (void)open_with_system(uri);
  return nullptr;
}

// Every request is denied. A clipboard request does not say which frame asked, so granting it to our
// pages would grant it to every frame they show; our pages use the clipboard through the bridge.
gboolean on_permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  webkit_permission_request_deny(request);
  return TRUE;
}

ContextMenuItem menu_item_kind(WebKitContextMenuItem* item) {
  if (webkit_context_menu_item_is_separator(item)) return ContextMenuItem::Separator;
  switch (webkit_context_menu_item_get_stock_action(item)) {
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
      return ContextMenuItem::Cut;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
      return ContextMenuItem::Copy;
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
      return ContextMenuItem::Paste;
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
      return ContextMenuItem::PasteAsPlainText;
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
      return ContextMenuItem::Delete;
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
      return ContextMenuItem::SelectAll;
    default:
      return ContextMenuItem::Other;
  }
}

// A window made for our pages shows only what the page itself offers on a right-click (its own menus
// cancel the event, so the web view never gets here), and the editing items of text fields.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit,
                         gpointer data) {
  if (!static_cast<WebWindow*>(data)->app_page) return FALSE;
  std::vector<WebKitContextMenuItem*> items;
  std::vector<ContextMenuItem> kinds;
  for (GList* it = webkit_context_menu_get_items(menu); it; it = it->next) {
    items.push_back(WEBKIT_CONTEXT_MENU_ITEM(it->data));
    kinds.push_back(menu_item_kind(items.back()));
  }
  const ContextMenuTarget target{webkit_hit_test_result_context_is_editable(hit) != FALSE,
                                 webkit_hit_test_result_context_is_selection(hit) != FALSE};
  const std::vector<std::size_t> kept = kept_context_menu_items(kinds, target);
  if (kept.empty()) return TRUE;  // no menu
  std::vector<bool> stays(items.size(), false);
  for (std::size_t i : kept) stays[i] = true;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!stays[i]) webkit_context_menu_remove(menu, items[i]);
  }
  return FALSE;
}

// Page keys first: the page sees Ctrl+R and friends before the menu's accelerators do.
gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer data) {
  auto* w = static_cast<WebWindow*>(data);
  GtkWindow* window = GTK_WINDOW(widget);
  if (gtk_window_get_focus(window) != GTK_WIDGET(w->view)) return FALSE;
  if (gtk_window_propagate_key_event(window, event)) return TRUE;
  if (gtk_window_activate_key(window, event)) return TRUE;
  gtk_bindings_activate_event(G_OBJECT(window), event);
  return TRUE;
}

// Drop positions go to the page in device pixels: widget coordinates times the scale factor.
void emit_drag(WebWindow* w, const char* type, const std::vector<std::string>& paths) {
  if (!w->backend) return;
  const double scale = gtk_widget_get_scale_factor(GTK_WIDGET(w->view));
  Json payload = {{"paths", paths}, {"position", {{"x", w->drop_x * scale}, {"y", w->drop_y * scale}}}};
  w->backend->core().emit(std::string("zelvo://drag-") + type, payload, w->label);
}

// The drop, once both the release and the files are known. The page of this window may then read
// these files, and only these.
void finish_drop(WebWindow* w) {
  w->dragging = false;
  w->drop_pending = false;
  std::vector<std::string> paths = std::move(w->drag_paths);
  w->drag_paths.clear();
  LastDrops::instance().record(w->label, paths);
  emit_drag(w, "drop", paths);
  w->drop_x = -1;  // no "leave" after a drop
}

// Files dragged in from another program reach the page through the drag-and-drop events; their drop
// is not the web view's, which would open the file in place of the page. Drags inside the page, and
// drags of anything but files, stay the web view's.
bool brings_files(GdkDragContext* context) {
  if (gtk_drag_get_source_widget(context) != nullptr) return false;
  const GdkAtom uri_list = gdk_atom_intern_static_string("text/uri-list");
  for (GList* target = gdk_drag_context_list_targets(context); target; target = target->next) {
    if (GDK_POINTER_TO_ATOM(target->data) == uri_list) return true;
  }
  return false;
}

gboolean on_drag_motion(GtkWidget*, GdkDragContext* context, gint x, gint y, guint, gpointer data) {
  auto* w = static_cast<WebWindow*>(data);
  if (!brings_files(context)) return FALSE;
  w->drop_x = x;
  w->drop_y = y;
  if (!w->dragging) {
    w->dragging = true;
    w->drop_pending = false;
    w->drag_paths.clear();
    emit_drag(w, "enter", w->drag_paths);
  } else {
    emit_drag(w, "over", w->drag_paths);
  }
  return FALSE;
}

void on_drag_leave(GtkWidget*, GdkDragContext*, guint, gpointer data) {
  auto* w = static_cast<WebWindow*>(data);
  // GTK sends leave before drop as well; the drop handler reports the end of a drop.
  if (!w->dragging) return;
  w->dragging = false;
  // Look the window up again when the timer fires: it may be gone by then.
  struct Pending {
    GtkBackend* backend;
    std::string label;
  };
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, 50,
      [](gpointer p) -> gboolean {
        auto* pending = static_cast<Pending*>(p);
        WebWindow* win = pending->backend->find(pending->label);
        if (win && !win->dragging && !win->drop_pending && win->drop_x >= 0) {
          win->drag_paths.clear();
          emit_drag(win, "leave", win->drag_paths);
        }
        return G_SOURCE_REMOVE;
      },
      new Pending{w->backend, w->label}, [](gpointer p) { delete static_cast<Pending*>(p); });
}

gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
  auto* w = static_cast<WebWindow*>(data);
  w->drop_x = x;
  w->drop_y = y;
  if (!brings_files(context)) return FALSE;
  // The web view asks for the files as the drag enters; when they have not come yet, ask again.
  if (w->drag_paths.empty()) {
    w->drop_pending = true;
    gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
    return TRUE;
  }
  finish_drop(w);
  gtk_drag_finish(context, TRUE, FALSE, time);
  return TRUE;
}

void on_drag_data(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* selection, guint,
                  guint time, gpointer data) {
  auto* w = static_cast<WebWindow*>(data);
  std::vector<std::string> paths;
  if (gchar** uris = gtk_selection_data_get_uris(selection)) {
    for (gchar** uri = uris; *uri; ++uri) {
      GCharPtr path(g_filename_from_uri(*uri, nullptr, nullptr));
      if (path) paths.emplace_back(path.get());
    }
    g_strfreev(uris);
  }
  if (!paths.empty()) w->drag_paths = std::move(paths);
  if (!w->drop_pending) return;
  const bool dropped = !w->drag_paths.empty();
  if (dropped) {
    finish_drop(w);
  } else {
    w->drop_pending = false;
    emit_drag(w, "leave", w->drag_paths);
  }
  gtk_drag_finish(context, dropped, FALSE, time);
}

}  // namespace

void connect_window_signals(WebWindow* w) {
  g_signal_connect(w->window, "destroy", G_CALLBACK(on_destroy), w);
  g_signal_connect(w->window, "delete-event", G_CALLBACK(on_delete), w);
  g_signal_connect(w->window, "focus-in-event", G_CALLBACK(on_focus_in), w);
  g_signal_connect(w->window, "focus-out-event", G_CALLBACK(on_focus_out), w);
  g_signal_connect(w->window, "configure-event", G_CALLBACK(on_configure), w);
  g_signal_connect(w->window, "key-press-event", G_CALLBACK(on_key_press), w);
  g_signal_connect(w->view, "load-changed", G_CALLBACK(on_load_changed), w);
  g_signal_connect(w->view, "notify::title", G_CALLBACK(on_title), w);
  g_signal_connect(w->view, "notify::uri", G_CALLBACK(on_uri), w);
  g_signal_connect(w->view, "decide-policy", G_CALLBACK(on_decide_policy), w);
  g_signal_connect(w->view, "close", G_CALLBACK(on_view_close), w);
  g_signal_connect(w->view, "create", G_CALLBACK(on_create), w);
  g_signal_connect(w->view, "permission-request", G_CALLBACK(on_permission), w);
  g_signal_connect(w->view, "context-menu", G_CALLBACK(on_context_menu), w);
  g_signal_connect(w->view, "drag-motion", G_CALLBACK(on_drag_motion), w);
  g_signal_connect(w->view, "drag-leave", G_CALLBACK(on_drag_leave), w);
  g_signal_connect(w->view, "drag-drop", G_CALLBACK(on_drag_drop), w);
  g_signal_connect(w->view, "drag-data-received", G_CALLBACK(on_drag_data), w);
}

}  // namespace zelvo::detail
