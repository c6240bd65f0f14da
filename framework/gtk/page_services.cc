// The native side of what the page's core interface asks beside commands (see core.js): the label of its
// window, a ticket for a window of our scheme that it is about to open, and the clipboard. Only the top
// frame of our own pages gets an answer, as for commands.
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

}  // namespace

bool serve_page_service(GtkBackend* backend, WebWindow* window, const BridgeCall& call, Answer answer) {
  const std::string& name = call.command;
  if (name == "__zelvo_window") {
    answer(200, Json(window->label));
    return true;
  }
  if (name != "__zelvo_open_window" && name != "__zelvo_clipboard_read" && name != "__zelvo_clipboard_write") {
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
    backend->window_tickets().issue(window->label, url->get<std::string>());
    answer(200, Json());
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
