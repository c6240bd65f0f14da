// The GTK 3 / WebKitGTK 4.1 backend: windows with one web view each, the zelvo and ipc schemes, the
// script-message fallback of the bridge, menus, dialogs and drops.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../core/app_core.h"
#include "../core/backend.h"
#include "../core/window_tickets.h"
#include "gobject_ptr.h"

namespace zelvo::detail {

class GtkBackend;

struct WebWindow {
  // Runs from the window's "destroy" handler, while the widgets still exist: nothing may call back into
  // this object afterwards.
  ~WebWindow() {
    if (view) g_signal_handlers_disconnect_by_data(view, this);
    if (window) g_signal_handlers_disconnect_by_data(window, this);
    if (content && backend) g_signal_handlers_disconnect_by_data(content.get(), backend);
  }
  GtkBackend* backend = nullptr;
  std::string label;
  GtkWidget* window = nullptr;    // owned by GTK until destroyed
  WebKitWebView* view = nullptr;  // child of window
  GtkWidget* box = nullptr;
  GObjectPtr<WebKitUserContentManager> content;
  bool app_page = false;             // made for our pages: only they are shown at top level
  std::string last_app_uri;          // where the window goes back to when something else commits
  bool committed = false;            // the first load has committed
  std::vector<std::string> pending;  // scripts evaluated before that
  bool follows_page_title = false;
  bool dragging = false;
  double drop_x = 0, drop_y = 0;
  std::vector<std::string> drag_paths;  // the files of the drag over the view, once known
  bool drop_pending = false;            // dropped before its files were known
};

class GtkBackend : public Backend {
 public:
  explicit GtkBackend(AppCore& core);
  ~GtkBackend() override;

  Result<int> run(std::function<void()> on_ready) override;
  void quit(int code) override;
  void post(std::function<void()> fn) override;

  Status create_window(const WindowConfig& config) override;
  Status eval(const std::string& label, const std::string& script) override;
  void eval_with_answer(const std::string& label, const std::string& script,
                        std::chrono::milliseconds deadline, std::function<void(Result<Json>)> done) override;
  Status open_devtools(const std::string& label) override;
  Status close_window(const std::string& label) override;
  Status destroy_window(const std::string& label) override;
  Status toggle_maximize(const std::string& label) override;
  Result<Json> window_query(const std::string& label, const std::string& query) override;
  Status set_menu(const Menu& menu) override;
  void show_dialog(const DialogRequest& request, std::function<void(Json)> done) override;

  AppCore& core() { return core_; }
  WindowTickets& window_tickets() { return window_tickets_; }
  WebWindow* find(const std::string& label);
  WebWindow* find_by_view(WebKitWebView* view);
  WebWindow* focused_window();

  // Window plumbing used by the signal handlers.
  WebWindow* make_window(const WindowConfig& config, WebKitWebView* related, std::string* error);
  void forget(WebWindow* window);
  std::string unique_label(const std::string& wanted);

 private:
  void setup_context();
  void install_menu(WebWindow* window);

  AppCore& core_;
  GObjectPtr<WebKitWebContext> context_;
  WindowTickets window_tickets_;
  std::map<std::string, std::unique_ptr<WebWindow>> windows_;
  std::unique_ptr<Menu> menu_;
  GtkAccelGroup* accel_group_ = nullptr;
  int exit_code_ = 0;
  unsigned popup_counter_ = 0;
};

// Scheme handlers (scheme_handlers.cc).
void register_schemes(WebKitWebContext* context, GtkBackend* backend);
// The script-message fallback of the bridge, in a script world of its own (scheme_handlers.cc).
inline constexpr const char* kBridgeWorld = "zelvo-bridge";
void connect_message_bridge(WebWindow* window);
// What the page's core interface asks of the native side beside commands: its window's label, a ticket
// for a window it opens, the clipboard (page_services.cc). False for any other name; `answer` may be
// called later, on the main thread.
bool serve_page_service(GtkBackend* backend, WebWindow* window, const BridgeCall& call,
                        std::function<void(int status, const Json& body)> answer);
// Menu bar widgets for a menu (menu_bar.cc).
GtkWidget* build_menu_bar(const Menu& menu, GtkBackend* backend, GtkAccelGroup* accel_group);
// Drops, key handling and window.open (window_signals.cc).
void connect_window_signals(WebWindow* window);
// Dialogs (dialogs.cc).
void run_dialog(GtkWindow* parent, const DialogRequest& request, std::function<void(Json)> done);
void connect_file_chooser(WebWindow* window);

}  // namespace zelvo::detail
