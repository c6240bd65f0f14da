// Routing and the route handlers of the automation server (one request at a time, on the server thread).
#pragma once

#include <httplib.h>

#include <cstddef>

#include "automation_server.h"

namespace quorvel::automation {

inline constexpr std::size_t kMaxRequestBody = 16 * 1024 * 1024;

struct RouteContext {
  const EvaluateInMain& evaluate;
  const AutomationServerOptions& options;
};

inline constexpr const char* kExecuteTarget = "/automation/execute";

// Refuses browser pages (an Origin, or a Sec-Fetch-Site other than "none") and foreign Host names, then
// routes by method and exact target. Returns false only for POST on the execute target, whose body the library still has to read before
// `handle_execute`.
bool route_automation_request(const RouteContext& context, const httplib::Request& req,
                              httplib::Response& res);

void handle_execute(const RouteContext& context, const httplib::Request& req, httplib::Response& res);

// The reply to a request body over kMaxRequestBody: 400 "Failed to read body: ...".
void refuse_oversized_body(httplib::Response& res);

// True for a request-line method that the HTTP library refuses before routing (it knows only the usual ones).
bool is_unknown_method(const std::string& method);

// 404 {"error":"Not found"}: no route, and every method the server does not serve.
void reply_not_found(httplib::Response& res);

// Hands the reply's body to the library through a writer that prints the send-failure line when the client
// cannot take it. Replies without a body are left as they are.
void log_send_failures(httplib::Response& res);

}  // namespace quorvel::automation
