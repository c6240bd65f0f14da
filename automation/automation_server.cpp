#include "automation_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "automation_routes.h"

namespace quorvel::automation {

struct AutomationServer::State {
  EvaluateInMain evaluate;
  AutomationServerOptions options;
  httplib::Server server;
  std::mutex serve_one_at_a_time;
};

AutomationServer::AutomationServer(EvaluateInMain evaluate, AutomationServerOptions options)
    : state_(std::make_unique<State>()) {
  state_->evaluate = std::move(evaluate);
  state_->options = options;
  state_->server.set_payload_max_length(kMaxRequestBody);
  // The library's default also sets SO_REUSEPORT, which would let a second program share the port silently.
  state_->server.set_socket_options([](int sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  State* state = state_.get();
  // Routing happens here, on the raw target, so that a query or a trailing slash matches nothing. The one
  // route with a body is left to the library, which reads the body before calling its handler.
  state_->server.set_pre_routing_handler([state](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard<std::mutex> one_at_a_time(state->serve_one_at_a_time);
    std::cout << "[Automation] " << req.method << " " << req.target << std::endl;
    RouteContext context{state->evaluate, state->options};
    if (!route_automation_request(context, req, res)) return httplib::Server::HandlerResponse::Unhandled;
    log_send_failures(res);
    return httplib::Server::HandlerResponse::Handled;
  });
  // Answers the library makes on its own. A body over the limit gets a bare 413: answer it as the body that
  // could not be read. A method the library does not know gets a bare 400 before any handler runs: it is one
  // of "every other method", so print its line and answer Not found.
  state_->server.set_error_handler(httplib::Server::HandlerWithResponse(
      [](const httplib::Request& req, httplib::Response& res) {
        if (res.status == 413) {
          refuse_oversized_body(res);
          return httplib::Server::HandlerResponse::Handled;
        }
        if (res.status == 400 && res.body.empty() && is_unknown_method(req.method)) {
          std::cout << "[Automation] " << req.method << " " << req.target << std::endl;
          reply_not_found(res);
          return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
      }));
  state_->server.Post(kExecuteTarget, [state](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard<std::mutex> one_at_a_time(state->serve_one_at_a_time);
    RouteContext context{state->evaluate, state->options};
    handle_execute(context, req, res);
    log_send_failures(res);
  });
}

AutomationServer::~AutomationServer() { stop(); }

std::string AutomationServer::bind() {
  errno = 0;
  if (state_->server.bind_to_port("127.0.0.1", state_->options.port)) return {};
  return errno != 0 ? std::strerror(errno) : "could not bind";
}

void AutomationServer::run() { state_->server.listen_after_bind(); }

void AutomationServer::stop() {
  if (state_->server.is_running()) state_->server.stop();
}

void start_automation_server(EvaluateInMain evaluate, AutomationServerOptions options) {
  const std::string address = "127.0.0.1:" + std::to_string(options.port);
  AutomationServer server(std::move(evaluate), options);
  if (std::string error = server.bind(); !error.empty()) {
    std::cerr << "[Automation] Failed to start server on " << address << ": " << error << std::endl;
    return;
  }
  std::cout << "[Automation] HTTP server listening on http://" << address << std::endl;
  server.run();
}

}  // namespace quorvel::automation
