/*
 * Builds the JavaScript handed to the page, each script an async function that calls itself. Both
 * start with the same guard against a missing bridge, and both keep their failures inside the
 * page, in _lastResult or on the console.
 */
#include <nlohmann/json.hpp>

#include "automation_server.h"

namespace quorvel::automation {
namespace {

constexpr const char* kNotInitialized =
    "  if (typeof window.__ZELVO_AUTOMATION__ === 'undefined') {\n"
    "    console.error('[Automation] Not initialized');\n"
    "    return;\n"
    "  }\n";

}  // namespace

std::string build_execute_script(const std::string& command, const std::string& args_json) {
  // Dumping the command as JSON yields a quoted, escaped literal: a"b becomes "a\"b". Invalid
  // UTF-8 is replaced instead of throwing. args_json is pasted in unescaped, so callers must pass
  // serialized JSON.
  const std::string command_literal =
      nlohmann::json(command).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return std::string("(async () => {\n") + kNotInitialized +
         "  const bridge = window.__ZELVO_AUTOMATION__;\n"
         "  try {\n"
         "    const result = await bridge.execute(" +
         command_literal + ", " + args_json +
         ");\n"
         "    bridge._lastResult = { success: true, result: result };\n"
         "  } catch (e) {\n"
         "    const message = e && typeof e.message === 'string' ? e.message : String(e);\n"
         "    bridge._lastResult = { success: false, error: message };\n"
         "  }\n"
         "})();";
}

std::string build_capture_script() {
  return std::string("(async () => {\n") + kNotInitialized +
         "  try {\n"
         "    await window.__ZELVO_AUTOMATION__.captureAndSend();\n"
         "  } catch (e) {\n"
         "    console.error('[Automation] Screenshot failed:', e);\n"
         "  }\n"
         "})();";
}

}  // namespace quorvel::automation
