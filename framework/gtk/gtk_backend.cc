/*
 * Runs the application's windows, each holding a WebKit view, on the GTK main loop. make_window
 * builds a window, connects its signals and bridge, stores it in windows_ under its label and
 * reports it to core_; forget undoes this and ends the loop after the last window. Calls such as
 * eval and close_window look the window up by label and fail when it is absent. All windows share
 * one accelerator group, which set_menu replaces together with the menu.
 */
#include "gtk_backend.h"

#include <cstdio>

#include "../core/last_drop.h"
#include "../core/platform.h"
#include "../sets/embedded_scripts.h"
#include "../sets/resources.h"

namespace zelvo::detail {

namespace {

// Does not free the function: GLib calls free_posted when the source is destroyed, whether or not
// it ever ran.
gboolean run_posted(gpointer data) {
  auto* fn = static_cast<std::function<void()>*>(data);
  (*fn)();
  return G_SOURCE_REMOVE;
}

void free_posted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

std::string data_directory(const char* base, const std::string& name) {
  GCharPtr path(g_build_filename(base, name.c_str(), nullptr));
  return path.get();
}

GdkPixbuf* icon_pixbuf(const Icon& icon) {
  // Pixels must be tightly packed RGBA, four bytes each: a 32 by 32 icon needs exactly 4096 bytes.
  // Otherwise there is no icon, which also keeps GDK from reading past the data.
  if (icon.width <= 0 || icon.rgba.size() != std::size_t(icon.width) * icon.height * 4) return nullptr;
  GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height, icon.width * 4);
  // The pixbuf holds its own reference to the bytes, so dropping this one leaves its pixels valid.
  g_bytes_unref(bytes);
  return pixbuf;
}

}  // namespace

Result<std::unique_ptr<Backend>> make_platform_backend(std::shared_ptr<AppCore> core) {
  if (!gtk_init_check(nullptr, nullptr)) return failure("cannot open a display (gtk_init failed)");
  return std::unique_ptr<Backend>(new GtkBackend(*core));
}

GtkBackend::GtkBackend(AppCore& core) : core_(core) { setup_context(); }

GtkBackend::~GtkBackend() {
  // Windows are destroyed before the loop ends; whatever is left goes with the process.
  for (auto& [label, window] : windows_) window->backend = nullptr;
}

void GtkBackend::setup_context() {
  // The fallback keeps the name from being empty, which would put the data straight into the
  // user's base directories.
  const std::string name =
      core_.context().package.crate_name.empty() ? "zelvo" : core_.context().package.crate_name;
  std::string data_dir = data_directory(g_get_user_data_dir(), name);
  std::string cache_dir = data_directory(g_get_user_cache_dir(), name);
  GObjectPtr<WebKitWebsiteDataManager> manager(webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr));
  context_.reset(webkit_web_context_new_with_website_data_manager(manager.get()));
  // Schemes are registered before any view exists, so that the first page load already finds them.
  register_schemes(context_.get(), this);
  accel_group_ = gtk_accel_group_new();
}

Result<int> GtkBackend::run(std::function<void()> on_ready) {
  auto* ready = new std::function<void()>(std::move(on_ready));
  // Queued ahead of the loop, so on_ready runs inside gtk_main. A quit called from it therefore
  // finds a loop to end.
  g_idle_add_full(G_PRIORITY_HIGH, run_posted, ready, free_posted);
  gtk_main();
  return exit_code_;
}

void GtkBackend::quit(int code) {
  exit_code_ = code;
  // Destroy every window first, so that each reports Destroyed before the loop ends.
  std::vector<GtkWidget*> widgets;
  // The widgets are collected first because forget erases entries from windows_; destroying them
  // while iterating over the map could invalidate the iterator.
  for (auto& [label, window] : windows_) widgets.push_back(window->window);
  for (GtkWidget* widget : widgets) gtk_widget_destroy(widget);
  // gtk_main_quit is valid only inside a running loop, hence the level check.
  if (gtk_main_level() > 0) gtk_main_quit();
}

void GtkBackend::post(std::function<void()> fn) {
  auto* boxed = new std::function<void()>(std::move(fn));
  // When called on the thread that runs the loop, GLib runs the function at once, before post
  // returns. From another thread it is queued for the running loop, so callers must not rely on a
  // delay.
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_posted, boxed, free_posted);
}

WebWindow* GtkBackend::find(const std::string& label) {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

WebWindow* GtkBackend::find_by_view(WebKitWebView* view) {
  for (auto& [label, window] : windows_) {
    if (window->view == view) return window.get();
  }
  return nullptr;
}

WebWindow* GtkBackend::focused_window() {
  for (auto& [label, window] : windows_) {
    if (gtk_window_is_active(GTK_WINDOW(window->window))) return window.get();
  }
  // With no active window, the first one in map order stands in; null means that there are no
  // windows at all.
  return windows_.empty() ? nullptr : windows_.begin()->second.get();
}

// Keeps the wanted label if it is well formed and free, else makes one up. The label is not
// reserved, so the window has to be created before another label is asked for.
std::string GtkBackend::unique_label(const std::string& wanted) {
  auto valid = [](const std::string& label) {
    if (label.empty() || label.size() > 64) return false;
    for (unsigned char c : label) {
      if (!g_ascii_isalnum(c) && c != '-' && c != '_' && c != '/' && c != ':') return false;
    }
    return true;
  };
  if (valid(wanted) && !find(wanted)) return wanted;
  std::string label;
  do {
    // With the counter at 2 this tries "window-3", then "window-4" if that label is taken.
    label = "window-" + std::to_string(++popup_counter_);
  } while (find(label));
  return label;
}

// Returns a pointer owned by windows_, or null with *error filled in, so `error` must not be null.
// A non-null `related` marks a window opened by an existing view: it is neither loaded nor shown
// here.
WebWindow* GtkBackend::make_window(const WindowConfig& config, WebKitWebView* related, std::string* error) {
  if (find(config.label)) {
    *error = "a window with the label `" + config.label + "` already exists";
    return nullptr;
  }
  if (config.label.empty()) {
    *error = "a window label must not be empty";
    return nullptr;
  }
  auto owned = std::make_unique<WebWindow>();
  WebWindow* w = owned.get();
  w->backend = this;
  w->label = config.label;
  w->content.reset(webkit_user_content_manager_new());
  const std::string script = core_.injected_script(config.label);
  // Both scripts are limited to top frames of zelvo pages; a remote page loaded in the same view
  // does not receive them.
  const gchar* allow[] = {"zelvo://*/*", nullptr};
  WebKitUserScript* user_script =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(w->content.get(), user_script);
  // The content manager keeps its own reference to the script.
  webkit_user_script_unref(user_script);
  // A separate script world has its own global object, so page scripts share the document with the
  // bridge script but cannot reach its variables.
  WebKitUserScript* bridge_script = webkit_user_script_new_for_world(
      std::string(scripts::kBridgeWorld).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, allow, nullptr);
  webkit_user_content_manager_add_script(w->content.get(), bridge_script);
  webkit_user_script_unref(bridge_script);

  // A related view takes its web context from the existing view, so the context is set explicitly
  // only for an independent window.
  GtkWidget* view_widget = related
                               ? GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related,
                                                         "user-content-manager", w->content.get(), nullptr))
                               : GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                                                         "user-content-manager", w->content.get(), nullptr));
  w->view = WEBKIT_WEB_VIEW(view_widget);
  WebKitSettings* settings = webkit_web_view_get_settings(w->view);
  // open_devtools depends on this setting, as WebKit offers no inspector without it.
  webkit_settings_set_enable_developer_extras(settings, TRUE);
  // Clipboard access by script stays off: the setting holds for every frame of the page, remote ones
  // included. Our pages use the clipboard through the bridge.
  webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
  w->app_page = config.url.kind == WindowUrl::Kind::App || related != nullptr;

  w->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* gw = GTK_WINDOW(w->window);
  gtk_window_set_title(gw, config.title.c_str());
  gtk_window_set_default_size(gw, config.size.width, config.size.height);
  gtk_window_set_resizable(gw, config.resizable);
  gtk_window_set_decorated(gw, config.decorations);
  gtk_window_set_accept_focus(gw, config.focus);
  if (config.center) gtk_window_set_position(gw, GTK_WIN_POS_CENTER);
  // The minimum applies to the web view, so a menu bar adds to the window's height instead of
  // taking from the page.
  if (config.min_size)
    gtk_widget_set_size_request(view_widget, config.min_size->width, config.min_size->height);
  if (config.max_size) {
    GdkGeometry hints{};
    hints.max_width = config.max_size->width;
    hints.max_height = config.max_size->height;
    // The mask makes GTK read the maximum alone and ignore the zeroed fields.
    gtk_window_set_geometry_hints(gw, nullptr, &hints, GDK_HINT_MAX_SIZE);
  }
  if (GdkPixbuf* icon = icon_pixbuf(core_.context().default_icon)) {
    gtk_window_set_icon(gw, icon);
    g_object_unref(icon);
  }
  gtk_window_add_accel_group(gw, accel_group_);

  w->box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  // The view is packed from the end and install_menu packs from the start, so a menu bar added
  // later still lands above it.
  gtk_box_pack_end(GTK_BOX(w->box), view_widget, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(w->window), w->box);

  // Connected before the first load, so that no early signal of the page is missed.
  connect_window_signals(w);
  connect_message_bridge(w);
  connect_file_chooser(w);

  // Stored before core_ hears of the window, so a lookup by label already works. `w` stays valid,
  // because moving the unique_ptr does not move the window.
  windows_[config.label] = std::move(owned);
  core_.window_created(config.label);
  // Covers a menu that was set before the main window existed.
  if (config.label == "main" && menu_) install_menu(w);

  if (!related) {
    std::string uri = config.url.value;
    if (config.url.kind == WindowUrl::Kind::App) {
      std::string path = uri;
      while (!path.empty() && path[0] == '/') path.erase(0, 1);
      // The start page is served at the root, so the page's router sees "/".
      if (path == "index.html") path.clear();
      uri = "zelvo://localhost/" + path;
      w->last_app_uri = uri;
    }
    webkit_web_view_load_uri(w->view, uri.c_str());
  }
  if (config.maximized) gtk_window_maximize(gw);
  if (config.visible && !related) gtk_widget_show_all(w->window);
  return w;
}

void GtkBackend::forget(WebWindow* window) {
  // A copy, because the erase below destroys the window together with its own label.
  const std::string label = window->label;
  ResourceTable::instance().close_window(label);
  LastDrops::instance().forget(label);
  window_tickets_.forget(label);
  core_.window_destroyed(label);
  // Delivered while the entry is still in windows_. A handler that opens a new window here keeps
  // the loop running, since the emptiness check comes last.
  core_.deliver_window_event(label, WindowEvent{WindowEventKind::Destroyed});
  windows_.erase(label);
  if (windows_.empty() && gtk_main_level() > 0) gtk_main_quit();
}

Status GtkBackend::create_window(const WindowConfig& config) {
  std::string error;
  if (!make_window(config, nullptr, &error)) return failure(error);
  return success();
}

Status GtkBackend::eval(const std::string& label, const std::string& script) {
  WebWindow* w = find(label);
  if (!w) return failure("window not found: " + label);
  if (!w->committed) {
    // Success here means that the script was accepted, not that it has run.
    w->pending.push_back(script);
    return success();
  }
  // No callback is given, so the script's value and errors are dropped; eval_with_answer is the
  // call that reports them.
  webkit_web_view_evaluate_javascript(w->view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
  return success();
}

Status GtkBackend::open_devtools(const std::string& label) {
  WebWindow* w = find(label);
  if (!w) return failure("window not found: " + label);
  webkit_web_inspector_show(webkit_web_view_get_inspector(w->view));
  return success();
}

Status GtkBackend::close_window(const std::string& label) {
  WebWindow* w = find(label);
  if (!w) return failure("window not found: " + label);
  // Acts like the close button: it sends a delete event, which a handler can refuse.
  // destroy_window does not ask.
  gtk_window_close(GTK_WINDOW(w->window));
  return success();
}

Status GtkBackend::destroy_window(const std::string& label) {
  if (!find(label)) return failure("window not found: " + label);
  // From the loop's next turn, so that a handler of this window's own events or requests returns first.
  auto* boxed = new std::pair<GtkBackend*, std::string>(this, label);
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* target = static_cast<std::pair<GtkBackend*, std::string>*>(data);
        // Looked up again by label, because the window may have gone between the request and this
        // turn of the loop.
        if (WebWindow* w = target->first->find(target->second)) gtk_widget_destroy(w->window);
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::pair<GtkBackend*, std::string>*>(data); });
  return success();
}

Status GtkBackend::toggle_maximize(const std::string& label) {
  WebWindow* w = find(label);
  if (!w) return failure("window not found: " + label);
  GtkWindow* window = GTK_WINDOW(w->window);
  gtk_window_is_maximized(window) ? gtk_window_unmaximize(window) : gtk_window_maximize(window);
  return success();
}

// Expects accel_group_ to be attached to the window already; the bar is stored on the window under
// a key so that set_menu can find and remove it.
void GtkBackend::install_menu(WebWindow* window) {
  if (!menu_) return;
  GtkWidget* bar = build_menu_bar(*menu_, this, accel_group_);
  gtk_box_pack_start(GTK_BOX(window->box), bar, FALSE, FALSE, 0);
  gtk_widget_show_all(bar);
  g_object_set_data(G_OBJECT(window->window), "zelvo-menu-bar", bar);
}

Status GtkBackend::set_menu(const Menu& menu) {
  // The menu bar lives in the main window; an earlier one is dropped with its accelerators.
  if (WebWindow* main = find("main")) {
    if (auto* old = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(main->window), "zelvo-menu-bar"))) {
      gtk_widget_destroy(old);
    }
  }
  // Each window gives up the old group before it is released, otherwise the old menu's shortcuts
  // would go on working beside the new ones.
  for (auto& [label, window] : windows_)
    gtk_window_remove_accel_group(GTK_WINDOW(window->window), accel_group_);
  g_object_unref(accel_group_);
  accel_group_ = gtk_accel_group_new();
  for (auto& [label, window] : windows_) gtk_window_add_accel_group(GTK_WINDOW(window->window), accel_group_);
  // The backend keeps its own copy, which make_window uses if the main window is created later.
  menu_ = std::make_unique<Menu>(menu);
  if (WebWindow* main = find("main")) install_menu(main);
  return success();
}

void GtkBackend::show_dialog(const DialogRequest& request, std::function<void(Json)> done) {
  WebWindow* w = find(request.window_label);
  // An unknown label is no error: the dialog then opens without a parent.
  run_dialog(w ? GTK_WINDOW(w->window) : nullptr, request, std::move(done));
}

}  // namespace zelvo::detail
