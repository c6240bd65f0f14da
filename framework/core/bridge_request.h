// Parsing of command-bridge requests (POST ipc://localhost/<command>), independent of the web view.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "zelvo/json.h"
#include "zelvo/result.h"

namespace zelvo::detail {

inline constexpr std::string_view kAppOrigin = "zelvo://localhost";
inline constexpr std::string_view kInvokeKeyHeader = "Zelvo-Invoke-Key";

struct BridgeRequest {
  std::string method;      // "POST", "OPTIONS", ...
  std::string uri;         // the request's full address
  std::string origin;      // the Origin header, empty when absent
  std::string invoke_key;  // the Zelvo-Invoke-Key header, empty when absent
  std::string view_uri;    // the address of the page of the requesting view
  std::string body;
};

struct BridgeCall {
  std::string command;
  Json args;
  bool local_page = false;  // sent by a page of our own scheme
};

struct BridgeRefusal {
  int status;
  std::string message;
};

// True for addresses of our own scheme ("zelvo://localhost/...").
bool is_app_uri(std::string_view uri);

// Checks the key and decodes command and arguments. A wrong or missing key, another method, an empty
// command or a body that is not a JSON object is refused; nothing runs for a refusal.
Result<BridgeCall> parse_bridge_request(const BridgeRequest& request, std::string_view expected_key,
                                        int* refusal_status = nullptr);

// Percent-decoding of a path segment; nothing for malformed escapes.
std::optional<std::string> percent_decode(std::string_view text);

// Splits "plugin:<set>|<command>"; nothing for other names.
struct PluginCommand {
  std::string set;
  std::string command;
};
std::optional<PluginCommand> split_plugin_command(std::string_view name);

}  // namespace zelvo::detail
