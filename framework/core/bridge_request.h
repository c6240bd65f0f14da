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
  bool local_page = false;  // sent by a page of our own scheme: every call that parses is
};

struct BridgeRefusal {
  int status;
  std::string message;
};

// True for addresses of our own scheme ("zelvo://localhost/...").
bool is_app_uri(std::string_view uri);

// Whether our asset scheme may answer a request with this Origin header. WebKit answers a synchronous
// XMLHttpRequest of a remote frame without any CORS check, so a request of another origin is refused
// before anything else; navigations and plain loads of scripts, styles and fonts carry no Origin.
bool asset_origin_allowed(std::string_view origin);

// Whether a bridge request comes from a page of our own scheme: its Origin is ours and so is the address
// of the requesting view's page. Nothing else of a request from elsewhere is looked at.
bool from_our_pages(std::string_view origin, std::string_view view_uri);

// Checks the sender and the key and decodes command and arguments. A request from elsewhere, a wrong or
// missing key, another method, an empty command or a body that is not a JSON object is refused; nothing
// runs for a refusal.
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
