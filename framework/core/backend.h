// What the platform layer (GTK/WebKitGTK here) provides to the portable core. Every method except
// post() runs on the main thread.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "zelvo/json.h"
#include "zelvo/menu.h"
#include "zelvo/result.h"
#include "zelvo/window.h"

namespace zelvo::detail {

struct DialogRequest {
  enum class Kind { Message, Confirm, Ask, Open, Save };
  Kind kind = Kind::Message;
  std::string window_label;
  std::string title;
  std::string message;
  std::string ok_label;
  std::string cancel_label;
  std::string level;  // "info", "warning", "error"
  bool directory = false;
  bool multiple = false;
  std::string default_path;
  std::vector<std::pair<std::string, std::vector<std::string>>> filters;  // name, extensions
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Runs the event loop; `on_ready` is called once from inside it before anything else is delivered.
  virtual Result<int> run(std::function<void()> on_ready) = 0;
  virtual void quit(int code) = 0;
  // Hands a function to the main loop. Any thread.
  virtual void post(std::function<void()> fn) = 0;

  virtual Status create_window(const WindowConfig& config) = 0;
  virtual Status eval(const std::string& label, const std::string& script) = 0;
  // Evaluates a script and hands its value (or why there is none) to `done` once, by `deadline` at the
  // latest.
  virtual void eval_with_answer(const std::string& label, const std::string& script,
                                std::chrono::milliseconds deadline,
                                std::function<void(Result<Json>)> done) = 0;
  virtual Status open_devtools(const std::string& label) = 0;
  // Asks the window to close (its close request comes first).
  virtual Status close_window(const std::string& label) = 0;
  // Destroys the window without a close request, from the main loop's next turn.
  virtual Status destroy_window(const std::string& label) = 0;
  virtual Status toggle_maximize(const std::string& label) = 0;
  // Read-only window state for the window and webview command sets, e.g. "title", "inner_size".
  virtual Result<Json> window_query(const std::string& label, const std::string& query) = 0;
  virtual Status set_menu(const Menu& menu) = 0;
  // Shows a dialog; `done` gets the answer (bool for message/confirm/ask, paths or null for open/save).
  virtual void show_dialog(const DialogRequest& request, std::function<void(Json)> done) = 0;
};

}  // namespace zelvo::detail
