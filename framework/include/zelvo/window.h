// Windows and their web views. A Window is a cheap handle that names a window by its label; every
// operation looks the window up again, so a handle to a closed window fails cleanly instead of dangling.
#pragma once

#include <memory>
#include <optional>
#include <string>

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

  // Opens the page inspector. Any thread.
  Status open_devtools() const;

  // Closes the window (it is then destroyed and reported as Destroyed). Any thread.
  Status close() const;

  // The window's title. Any thread (waits for the main loop when called elsewhere).
  Result<std::string> title() const;

 private:
  std::shared_ptr<detail::AppCore> core_;
  std::string label_;
};

}  // namespace zelvo
