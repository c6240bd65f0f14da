// Windows and their web views. A Window is a cheap handle that names a window by its label; every
// operation looks the window up again, so a handle to a closed window fails cleanly instead of dangling.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "zelvo/json.h"
#include "zelvo/result.h"

namespace zelvo {

namespace detail {
class AppCore;
}

// Where a window's page comes from: the embedded assets (through the zelvo scheme) or a remote address.
struct WindowUrl {
  enum class Kind { App, External };
  Kind kind = Kind::App;
  std::string value = "index.html";  // asset path for App, absolute URL for External

  static WindowUrl app(std::string path) { return {Kind::App, std::move(path)}; }
  static WindowUrl external(std::string url) { return {Kind::External, std::move(url)}; }
};

struct Size {
  int width = 0;
  int height = 0;
};

struct WindowConfig {
  std::string label = "main";
  bool create = true;  // created when the event loop starts (configured windows only)
  WindowUrl url;
  std::string title = "Zelvo App";
  Size size{800, 600};
  std::optional<Size> min_size;
  std::optional<Size> max_size;
  bool resizable = true;
  bool center = false;
  bool maximized = false;
  bool visible = true;
  bool focus = true;
  bool decorations = true;
  bool drag_drop = true;
};

enum class WindowEventKind {
  Resized,
  Moved,
  CloseRequested,
  Destroyed,
  Focused,
  Unfocused,
  ScaleFactorChanged,
  DragDrop,
  ThemeChanged,
};

struct WindowEvent {
  WindowEventKind kind;
  // Set by the framework for CloseRequested only.
  bool* close_prevented = nullptr;

  // CloseRequested: keeps the window open. The handler closes it later with Window::destroy().
  void prevent_close() const {
    if (close_prevented) *close_prevented = true;
  }
};

class Window {
 public:
  Window(std::shared_ptr<detail::AppCore> core, std::string label);

  const std::string& label() const { return label_; }

  // True while a window with this label exists and holds its one web view. Any thread.
  bool is_single_page() const;

  // Runs a script in the window's current document; the result is not awaited. Any thread: from other
  // threads the evaluation is handed to the main loop. Before the first load has committed the script is
  // queued so that it lands in the real document. Fails when the window no longer exists.
  Status eval(const std::string& script) const;

  // Runs a script in the window's current document and hands its value to `done`, on the main thread:
  // the value as JSON (null for undefined), or an error when the script throws, the page is not loaded
  // yet or has gone away, or no value came within `deadline`. `done` is called exactly once. Main thread.
  void eval_with_answer(const std::string& script, std::chrono::milliseconds deadline,
                        std::function<void(Result<Json>)> done) const;

  // Opens the page inspector. Any thread.
  Status open_devtools() const;

  // Closes the window as the window manager's close button does: CloseRequested first, then, unless the
  // handler prevented it, destroyed and reported as Destroyed. Any thread.
  Status close() const;

  // Destroys the window without asking first, once the event being handled is done; it is reported as
  // Destroyed. Any thread.
  Status destroy() const;

  // The window's title. Any thread (waits for the main loop when called elsewhere).
  Result<std::string> title() const;

 private:
  std::shared_ptr<detail::AppCore> core_;
  std::string label_;
};

}  // namespace zelvo
