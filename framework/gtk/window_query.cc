// Read-only window state for the window and webview command sets.
#include "gtk_backend.h"

namespace zelvo::detail {

namespace {

Json size_json(int w, int h) { return {{"width", w}, {"height", h}}; }
Json point_json(int x, int y) { return {{"x", x}, {"y", y}}; }

// GDK reports geometry in logical pixels, and the answer is in device pixels: 1920 by 1080 at
// scale 2 becomes 3840 by 2160. A null monitor, as when the display has no primary one, gives JSON
// null, and so does a model name that is not known.
Json monitor_json(GdkMonitor* monitor) {
  if (!monitor) return nullptr;
  GdkRectangle geometry;
  gdk_monitor_get_geometry(monitor, &geometry);
  int scale = gdk_monitor_get_scale_factor(monitor);
  const char* model = gdk_monitor_get_model(monitor);
  return {{"name", model ? Json(model) : Json(nullptr)},
          {"size", size_json(geometry.width * scale, geometry.height * scale)},
          {"position", point_json(geometry.x * scale, geometry.y * scale)},
          {"scaleFactor", scale}};
}

}  // namespace

// Answers in two stages. Queries about the display or the whole application come first and ignore
// the label, so they work without a window. Everything after that needs the window, so an unknown
// label is reported before an unknown query name is.
Result<Json> GtkBackend::window_query(const std::string& label, const std::string& query) {
  GdkDisplay* display = gdk_display_get_default();
  if (query == "available_monitors") {
    Json list = Json::array();
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
      list.push_back(monitor_json(gdk_display_get_monitor(display, i)));
    }
    return list;
  }
  if (query == "primary_monitor") return monitor_json(gdk_display_get_primary_monitor(display));
  if (query == "get_all_windows") {
    Json labels = Json::array();
    // The map is ordered by label, so the list is alphabetical and not in order of creation.
    for (auto& [l, w] : windows_) labels.push_back(l);
    return labels;
  }
  if (query == "cursor_position") {
    int x = 0, y = 0;
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    gdk_device_get_position(pointer, nullptr, &x, &y);
    return point_json(x, y);
  }

  WebWindow* w = find(label);
  if (!w) return failure("window not found: " + label);
  GtkWindow* window = GTK_WINDOW(w->window);
  // Null until the window is realized. The state is then 0, so the queries that test its flags
  // answer false, and current_monitor answers null.
  GdkWindow* gdk = gtk_widget_get_window(w->window);
  int scale = gtk_widget_get_scale_factor(w->window);
  GdkWindowState state = gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);
  if (query == "title") return Json(gtk_window_get_title(window) ? gtk_window_get_title(window) : "");
  // Measures the web view, not the window, so a menu bar above it is not counted. An allocation of
  // 800 by 600 at scale 2 is reported as 1600 by 1200.
  if (query == "inner_size" || query == "webview_size") {
    GtkAllocation a;
    gtk_widget_get_allocation(GTK_WIDGET(w->view), &a);
    return size_json(a.width * scale, a.height * scale);
  }
  if (query == "outer_size") {
    int width = 0, height = 0;
    gtk_window_get_size(window, &width, &height);
    return size_json(width * scale, height * scale);
  }
  if (query == "inner_position" || query == "outer_position" || query == "webview_position") {
    int x = 0, y = 0;
    gtk_window_get_position(window, &x, &y);
    return point_json(x * scale, y * scale);
  }
  if (query == "scale_factor") return Json(scale);
  // Without the bool conversion the JSON would hold the flag's number, here 4, instead of true.
  // The gboolean results below are ints and need the same.
  if (query == "is_maximized") return Json(bool(state & GDK_WINDOW_STATE_MAXIMIZED));
  if (query == "is_minimized") return Json(bool(state & GDK_WINDOW_STATE_ICONIFIED));
  if (query == "is_fullscreen") return Json(bool(state & GDK_WINDOW_STATE_FULLSCREEN));
  if (query == "is_focused") return Json(bool(gtk_window_is_active(window)));
  if (query == "is_visible") return Json(bool(gtk_widget_get_visible(w->window)));
  if (query == "is_decorated") return Json(bool(gtk_window_get_decorated(window)));
  // GTK 3 has no separate setting for maximizing, so a window of fixed size is reported as not
  // maximizable either.
  if (query == "is_resizable" || query == "is_maximizable")
    return Json(bool(gtk_window_get_resizable(window)));
  // Nothing is read from the window here; it only had to exist to get this far.
  if (query == "is_minimizable" || query == "is_closable" || query == "is_enabled") return Json(true);
  if (query == "is_always_on_top") return Json(bool(state & GDK_WINDOW_STATE_ABOVE));
  if (query == "current_monitor") {
    return gdk ? monitor_json(gdk_display_get_monitor_at_window(display, gdk)) : Json(nullptr);
  }
  if (query == "theme") {
    // Must be a gboolean: g_object_get writes a whole int through the pointer, more than a bool
    // can hold.
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    return Json(dark ? "dark" : "light");
  }
  if (query == "url") {
    // Null while the view has not been given an address; the caller gets an empty string then.
    const gchar* uri = webkit_web_view_get_uri(w->view);
    return Json(uri ? uri : "");
  }
  return failure("unknown window query: " + query);
}

}  // namespace zelvo::detail
