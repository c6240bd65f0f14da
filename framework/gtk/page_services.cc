// The native side of what the page's core interface asks beside commands (see core.js): the label of its
// window, a ticket for a window of our scheme that it is about to open, moving its window from a drag
// region, and the clipboard. Only the top frame of our own pages gets an answer, as for commands.
#include <string_view>

#include "gtk_backend.h"

namespace zelvo::detail {

namespace {

using Answer = std::function<void(int status, const Json& body)>;

void read_clipboard(Answer answer) {
  auto* pending = new Answer(std::move(answer));
  gtk_clipboard_request_text(
      gtk_clipboard_get(GDK_SELECTION_CLIPBOARD),
      [](GtkClipboard*, const gchar* text, gpointer data) {
        std::unique_ptr<Answer> done(static_cast<Answer*>(data));
        (*done)(200, Json(text ? text : ""));
      },
      pending);
}

// A press on the page's drag region moves the window with the pointer until the button is let go, as
// a title bar does. The request arrives after the press, so the move starts only while the primary
// button is still held; answers whether it started.
bool begin_move_drag(WebWindow* window) {
  GdkWindow* gdk = gtk_widget_get_window(window->window);
  if (!gdk) return false;
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(gdk)));
  GdkModifierType mask{};
  int x = 0, y = 0;
  gdk_window_get_device_position(gdk_screen_get_root_window(gdk_window_get_screen(gdk)), pointer, &x, &y, &mask);
  if (!(mask & GDK_BUTTON1_MASK)) return false;
  gtk_window_begin_move_drag(GTK_WINDOW(window->window), 1, x, y, GDK_CURRENT_TIME);
  return true;
}

// The name a page gives the window it opens; empty for none and for the keywords "_blank", "_self",
// "_parent" and "_top", which name no window.
std::string target_name(const Json& args) {
  auto target = args.find("target");
  if (target == args.end() || !target->is_string()) return {};
  std::string name = target->get<std::string>();
  return name.empty() || name[0] == '_' ? std::string() : name;
}

// A page opening a named window that already exists gets that window back, navigated by the web view
// itself; it comes to the front, as a fresh one would.
void present_named_window(GtkBackend* backend, const std::string& name) {
  WebWindow* named = name.empty() ? nullptr : backend->find(name);
  if (named && named->app_page && named->window) gtk_window_present(GTK_WINDOW(named->window));
}

}  // namespace

bool serve_page_service(GtkBackend* backend, WebWindow* window, const BridgeCall& call, Answer answer) {
  const std::string& name = call.command;
  if (name == "__zelvo_window") {
    answer(200, Json(window->label));
    return true;
  }
  if (name != "__zelvo_open_window" && name != "__zelvo_drag_window" && name != "__zelvo_clipboard_read" &&
      name != "__zelvo_clipboard_write") {
    return false;
  }
  if (!call.local_page) {
    answer(403, Json(name + " not allowed on remote pages"));
    return true;
  }
  if (name == "__zelvo_open_window") {
    auto url = call.args.find("url");
    if (url == call.args.end() || !url->is_string() || !is_app_uri(url->get<std::string>())) {
      answer(400, Json("a window ticket needs an address of our scheme"));
      return true;
    }
    backend->window_tickets().issue(window->label, url->get<std::string>(), WindowTickets::Clock::now(),
                                    target_name(call.args));
    present_named_window(backend, target_name(call.args));
    answer(200, Json());
  } else if (name == "__zelvo_drag_window") {
    answer(200, Json(begin_move_drag(window)));
  } else if (name == "__zelvo_clipboard_read") {
    read_clipboard(std::move(answer));
  } else {
    auto text = call.args.find("text");
    if (text == call.args.end() || !text->is_string()) {
      answer(400, Json("the clipboard takes text"));
      return true;
    }
    const std::string value = text->get<std::string>();
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), value.c_str(), gint(value.size()));
    answer(200, Json());
  }
  return true;
}

}  // namespace zelvo::detail
