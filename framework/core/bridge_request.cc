/*
 * Turns a raw bridge request into a command name with JSON arguments, or into a refusal with a
 * status code. parse_bridge_request goes through sender, method, key, address and body in that
 * order and stops at the first that fails, so the body is parsed only once sender and key have
 * passed. No state is kept between calls. split_plugin_command takes the name as it stands and
 * decodes no escapes itself.
 */
#include "bridge_request.h"

#include "zelvo/encoding.h"

namespace zelvo::detail {

namespace {
constexpr std::string_view kIpcPrefix = "ipc://localhost/";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

bool is_app_uri(std::string_view uri) {
  return uri.size() > kAppOrigin.size() && uri.substr(0, kAppOrigin.size()) == kAppOrigin &&
         uri[kAppOrigin.size()] == '/';
}

bool asset_origin_allowed(std::string_view origin) { return origin.empty() || origin == kAppOrigin; }

bool from_our_pages(std::string_view origin, std::string_view view_uri) {
  return origin == kAppOrigin && is_app_uri(view_uri);
}

std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must exist, so a text ending in "%4" fails here. "%2F" gives 2 * 16 + 15 = 47, a
    // "/".
    if (i + 2 >= text.size()) return std::nullopt;
    int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += char(hi * 16 + lo);
    i += 2;
  }
  return out;
}

std::optional<PluginCommand> split_plugin_command(std::string_view name) {
  constexpr std::string_view kPrefix = "plugin:";
  if (name.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  std::string_view rest = name.substr(kPrefix.size());
  std::size_t bar = rest.find('|');
  // Both halves must be non-empty. The first bar splits, so "plugin:a|b|c" gives "a" and "b|c".
  if (bar == std::string_view::npos || bar == 0 || bar + 1 == rest.size()) return std::nullopt;
  return PluginCommand{std::string(rest.substr(0, bar)), std::string(rest.substr(bar + 1))};
}

Result<BridgeCall> parse_bridge_request(const BridgeRequest& request, std::string_view expected_key,
                                        int* refusal_status) {
  auto refuse = [&](int status, std::string message) -> Result<BridgeCall> {
    if (refusal_status) *refusal_status = status;
    return failure(std::move(message));
  };
  if (!from_our_pages(request.origin, request.view_uri))
    return refuse(403, "requests from other origins are refused");
  if (request.method != "POST") return refuse(405, "the command bridge only accepts POST");
  // An empty key is refused on its own, because constant_time_equal calls two empty strings equal.
  if (request.invoke_key.empty() || !constant_time_equal(request.invoke_key, expected_key)) {
    return refuse(403, "invalid invoke key");
  }
  if (request.uri.substr(0, kIpcPrefix.size()) != kIpcPrefix) return refuse(400, "invalid bridge address");
  std::string_view path = std::string_view(request.uri).substr(kIpcPrefix.size());
  // Cutting the query off before decoding keeps an escaped "%3F" as part of the name.
  path = path.substr(0, path.find_first_of("?#"));
  std::optional<std::string> command = percent_decode(path);
  if (!command || command->empty()) return refuse(400, "missing command name");

  BridgeCall call;
  call.command = std::move(*command);
  call.local_page = true;
  if (request.body.empty()) {
    call.args = Json::object();
  } else {
    call.args = Json::parse(request.body, nullptr, /*allow_exceptions=*/false);
    if (call.args.is_discarded()) return refuse(400, "invalid request body: not JSON");
    // A JSON null counts as no arguments, like an empty body; this has to come before the object
    // check.
    if (call.args.is_null()) call.args = Json::object();
    if (!call.args.is_object()) return refuse(400, "invalid request body: arguments must be a JSON object");
  }
  return call;
}

}  // namespace zelvo::detail
