/*
 * Decides what each request gets and writes the reply. The router refuses web pages and foreign
 * hosts, then answers everything itself except a POST to the execute target, which goes on to
 * handle_execute once its body has been read. Both script-driven handlers build a script, pass it
 * to context.evaluate, turn a failed hand-over into a 500, and otherwise pause before replying. A
 * command's result is not part of the reply, whereas an image comes back through the screenshot
 * slot. log_send_failures has to come last, because it moves the finished body out of the
 * response.
 */
#include "automation_routes.h"

#include <glib.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string_view>
#include <thread>

#include "decode_base64.h"
#include "screenshot_slot.h"

namespace quorvel::automation {
namespace {

using nlohmann::json;

constexpr std::string_view kPngPrefix = "data:image/png;base64,";

// Compact JSON with keys in ascending order (nlohmann's objects are ordered maps).
std::string compact(const json& value) {
  // dump() throws on text that is not valid UTF-8, such as an error quoting a stray byte found by
  // decode_base64. The reply then keeps its status and carries an empty object.
  try {
    return value.dump();
  } catch (const json::exception&) {
    return "{}";
  }
}

void cors_headers(httplib::Response& res) {
  res.set_header("Access-Control-Allow-Origin", "*");
  res.set_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
  res.set_header("Access-Control-Allow-Headers", "Content-Type");
}

void reply_json(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_header("Content-Type", "application/json");
  cors_headers(res);
  res.body = compact(body);
}

void reply_error(httplib::Response& res, int status, const std::string& error) {
  reply_json(res, status, json{{"error", error}});
}

bool host_is_ours(const httplib::Request& req, int port) {
  const std::string host = req.get_header_value("Host");
  const std::string suffix = ":" + std::to_string(port);
  return host == "127.0.0.1" + suffix || host == "localhost" + suffix;
}

// Browsers mark every request with Sec-Fetch-Site; "none" is one the user made (typed or bookmarked).
// Loads a page makes without Origin, such as an <img>, carry any other value.
bool made_by_web_page(const httplib::Request& req) {
  // A missing header counts as "not a page", which is what lets command-line tools through.
  return req.has_header("Sec-Fetch-Site") && req.get_header_value("Sec-Fetch-Site") != "none";
}

void handle_health(int port, httplib::Response& res) {
  reply_json(res, 200, json{{"port", port}, {"status", "ok"}, {"version", AUTOMATION_VERSION}});
}

void handle_screenshot(const RouteContext& context, httplib::Response& res) {
  const EvalOutcome outcome = context.evaluate(build_capture_script());
  if (outcome.status == EvalOutcome::Status::kNoMainWindow) {
    reply_error(res, 500, "Main window not found");
    return;
  }
  if (outcome.status == EvalOutcome::Status::kFailed) {
    reply_error(res, 500, "Screenshot request failed: " + outcome.error);
    return;
  }
  // evaluate returns before the capture is done, so this wait gives the page time to fill the
  // slot. An image that lands later stays there for the next request.
  std::this_thread::sleep_for(context.options.screenshot_pause);

  const std::optional<std::string> data = take_screenshot();
  // substr clamps to the text's length, so a value shorter than the prefix compares unequal
  // instead of throwing. The slot is already empty by now, even if the image is rejected.
  if (!data || std::string_view(*data).substr(0, kPngPrefix.size()) != kPngPrefix) {
    reply_error(res, 500, "Screenshot not available. Make sure pagecanvas is loaded.");
    return;
  }
  DecodedBase64 png = decode_base64(std::string_view(*data).substr(kPngPrefix.size()));
  if (!png.ok()) {
    reply_error(res, 500, "Base64 decode failed: " + png.error);
    return;
  }
  res.status = 200;
  res.set_header("Content-Type", "image/png");
  res.set_header("Access-Control-Allow-Origin", "*");
  res.body = std::move(png.bytes);
}

}  // namespace

void handle_execute(const RouteContext& context, const httplib::Request& req, httplib::Response& res) {
  // Checked ahead of the parser so that bad bytes get their own message. An empty body passes here
  // and fails as invalid JSON.
  if (g_utf8_validate(req.body.data(), static_cast<gssize>(req.body.size()), nullptr) != TRUE) {
    reply_error(res, 400, "Failed to read body: stream did not contain valid UTF-8");
    return;
  }
  json request;
  try {
    request = json::parse(req.body);
  } catch (const json::exception& e) {
    reply_error(res, 400, std::string("Invalid JSON: ") + e.what());
    return;
  }
  if (!request.is_object() || !request.contains("command") || !request["command"].is_string()) {
    reply_error(res, 400, "Missing 'command' field");
    return;
  }
  const std::string command = request["command"].get<std::string>();
  // Missing args become {}, but an explicit null is passed on as null.
  const json args = request.contains("args") ? request["args"] : json::object();

  const EvalOutcome outcome = context.evaluate(build_execute_script(command, compact(args)));
  if (outcome.status == EvalOutcome::Status::kNoMainWindow) {
    reply_error(res, 500, "Main window not found");
    return;
  }
  if (outcome.status == EvalOutcome::Status::kFailed) {
    reply_error(res, 500, "Script execution failed: " + outcome.error);
    return;
  }
  // Success means that the script was handed over and this pause elapsed, not that the command
  // worked.
  std::this_thread::sleep_for(context.options.execute_pause);
  reply_json(res, 200, json{{"command", command}, {"message", "Command executed"}, {"success", true}});
}

void refuse_oversized_body(httplib::Response& res) {
  reply_error(res, 400,
              "Failed to read body: the body is larger than " + std::to_string(kMaxRequestBody) + " bytes");
}

bool is_unknown_method(const std::string& method) {
  static constexpr std::string_view kLibraryMethods[] = {"GET",     "HEAD",  "POST",  "PUT", "DELETE",
                                                         "CONNECT", "OPTIONS", "TRACE", "PATCH", "PRI"};
  // With no method parsed, the library's own 400 stands. The comparison below is case-sensitive,
  // so "get" counts as unknown.
  if (method.empty()) return false;
  for (std::string_view known : kLibraryMethods) {
    if (method == known) return false;
  }
  return true;
}

void reply_not_found(httplib::Response& res) { reply_error(res, 404, "Not found"); }

void log_send_failures(httplib::Response& res) {
  if (res.body.empty()) return;
  const std::string content_type = res.get_header_value("Content-Type");
  res.headers.erase("Content-Type");  // the content provider sets it again
  // Shared ownership keeps the text alive until the library sends it, which happens after this
  // function has returned.
  auto body = std::make_shared<std::string>(std::move(res.body));
  res.body.clear();
  res.set_content_provider(
      body->size(), content_type, [body](size_t offset, size_t length, httplib::DataSink& sink) {
        // Cleared so that a leftover code from an earlier call is not reported as the cause.
        errno = 0;
        if (!sink.write(body->data() + offset, length)) {
          const int error = errno;
          std::cerr << "[Automation] Failed to send response: "
                    << (error != 0 ? std::strerror(error) : "the connection is closed") << std::endl;
        }
        return true;  // the library ends the reply itself once a write has failed
      });
}

bool route_automation_request(const RouteContext& context, const httplib::Request& req,
                              httplib::Response& res) {
  // Comes before any routing, so even an OPTIONS request from a page gets 403 instead of 204.
  if (req.has_header("Origin") || made_by_web_page(req)) {
    reply_error(res, 403, "Requests from web pages are not allowed");
    return true;
  }
  if (!host_is_ours(req, context.options.port)) {
    reply_error(res, 403, "Host not allowed");
    return true;
  }
  if (req.method == "OPTIONS") {
    res.status = 204;
    cors_headers(res);
  } else if (req.method == "GET" && req.target == "/automation/health") {
    handle_health(context.options.port, res);
  } else if (req.method == "GET" && req.target == "/automation/screenshot") {
    handle_screenshot(context, res);
  } else if (req.method == "POST" && req.target == kExecuteTarget) {
    return false;
  } else {
    reply_not_found(res);
  }
  return true;
}

}  // namespace quorvel::automation
