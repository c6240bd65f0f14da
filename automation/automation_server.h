// The loopback automation HTTP server: outside tools drive the page in "main" and fetch screenshots of it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace quorvel::automation {

inline constexpr int AUTOMATION_PORT = 9876;
inline constexpr const char* AUTOMATION_VERSION = "0.2.0";

// What happened when a script was handed to the page of "main".
struct EvalOutcome {
  enum class Status { kHandedOver, kNoMainWindow, kFailed };
  Status status = Status::kHandedOver;
  std::string error;  // the framework's text when kFailed
};

// Hands a script to the page of "main" without awaiting it. Called on the server thread.
using EvaluateInMain = std::function<EvalOutcome(const std::string& script)>;

struct AutomationServerOptions {
  int port = AUTOMATION_PORT;
  std::chrono::milliseconds execute_pause{100};
  std::chrono::milliseconds screenshot_pause{2000};
};

// Scripts the routes evaluate in "main".
std::string build_execute_script(const std::string& command, const std::string& args_json);
std::string build_capture_script();

// One bound server. `run` serves requests one at a time until `stop` is called from another thread.
class AutomationServer {
 public:
  AutomationServer(EvaluateInMain evaluate, AutomationServerOptions options = {});
  ~AutomationServer();
  AutomationServer(const AutomationServer&) = delete;
  AutomationServer& operator=(const AutomationServer&) = delete;

  // Binds 127.0.0.1:<port>; on failure returns the error text, else an empty text.
  std::string bind();
  void run();
  void stop();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The server thread's body: bind (or print the failure line and return), print the listening line, serve.
void start_automation_server(EvaluateInMain evaluate, AutomationServerOptions options = {});

}  // namespace quorvel::automation
