/*
 * Runs the automation server on a real loopback port and checks its replies over HTTP, with a fake
 * standing in for the page. The fixture binds the server before starting its thread, and stops and
 * joins it after each test. Because the screenshot slot is shared by the whole process, SetUp
 * empties it so that tests do not see each other's images. Separate tests start servers of their
 * own to cover a port in use and a client that disconnects early. The last test runs the execute
 * script in Node, so it needs `node` on the PATH.
 */
#include "automation_server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "automation_routes.h"
#include "screenshot_slot.h"
#include "support/loopback.h"

namespace quorvel::automation {
namespace {

using testing_support::free_loopback_port;

// A stand-in for the page of "main": records scripts, and answers capture scripts with `screenshot`.
struct FakeMain {
  // Held while the evaluator runs on a server thread. The tests set `outcome` and `screenshot` and
  // read `scripts` between requests, without taking it.
  std::mutex lock;
  std::vector<std::string> scripts;
  EvalOutcome outcome;
  std::optional<std::string> screenshot;

  EvaluateInMain evaluator() {
    // Captures `this`, so the FakeMain has to outlive the server that holds the evaluator.
    return [this](const std::string& script) {
      std::lock_guard<std::mutex> guard(lock);
      scripts.push_back(script);
      // Stores the image before evaluate returns, so the route finds it without any wait. With a
      // failing outcome nothing is stored, as if the page had not been reached.
      if (outcome.status == EvalOutcome::Status::kHandedOver && screenshot &&
          script.find("captureAndSend") != std::string::npos) {
        put_screenshot(*screenshot);
      }
      return outcome;
    };
  }
};

class AutomationServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    take_screenshot();
    options_.port = free_loopback_port();
    // The fake does its work inside evaluate, so waiting would only slow the tests down.
    options_.execute_pause = std::chrono::milliseconds(0);
    options_.screenshot_pause = std::chrono::milliseconds(0);
    server_ = std::make_unique<AutomationServer>(main_.evaluator(), options_);
    // Bound before the thread starts, so a client can already connect while run() is still getting
    // to its accept loop.
    ASSERT_EQ(server_->bind(), "");
    thread_ = std::thread([this] { server_->run(); });
    client_ = std::make_unique<httplib::Client>("127.0.0.1", options_.port);
  }
  void TearDown() override {
    server_->stop();
    // Destroying a thread that has not been joined ends the program, and run() returns only after
    // stop().
    thread_.join();
  }

  httplib::Result post(const std::string& body) {
    return client_->Post("/automation/execute", body, "application/json");
  }

  // Needs a result that holds a response. A body that is not JSON, or has no "error" text, throws
  // and so fails the test.
  static std::string error_of(const httplib::Result& r) {
    return nlohmann::json::parse(r->body).at("error").get<std::string>();
  }

  // Declared before server_, and members are destroyed in reverse order, so the evaluator's
  // pointer into it stays valid for the server's whole life.
  FakeMain main_;
  AutomationServerOptions options_;
  std::unique_ptr<AutomationServer> server_;
  std::thread thread_;
  std::unique_ptr<httplib::Client> client_;
};

TEST_F(AutomationServerTest, HealthAnswersWithCompactSortedJsonAndTheCorsHeaders) {
  auto r = client_->Get("/automation/health");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  // The version is spelled out here, so a change to AUTOMATION_VERSION must be made in this line
  // too. The keys are expected in alphabetical order, as the JSON object stores them.
  EXPECT_EQ(r->body, R"({"port":)" + std::to_string(options_.port) + R"(,"status":"ok","version":"0.2.0"})");
  EXPECT_EQ(r->get_header_value("Content-Type"), "application/json");
  EXPECT_EQ(r->get_header_value("Access-Control-Allow-Origin"), "*");
  EXPECT_EQ(r->get_header_value("Access-Control-Allow-Methods"), "GET, POST, OPTIONS");
  EXPECT_EQ(r->get_header_value("Access-Control-Allow-Headers"), "Content-Type");
}

TEST_F(AutomationServerTest, TargetsMatchExactlyAndEverythingElseIsNotFound) {
  struct Case {
    std::string method;
    std::string target;
  };
  // The refusals take two paths. Methods the library knows reach the router and match no route,
  // while FOO, PROPFIND and the lower-case "get" are stopped by the library and turned into the
  // same 404 by the server's error handler.
  const Case cases[] = {
      {"GET", "/automation/health?x=1"}, {"GET", "/automation/health/"},   {"GET", "/automation/Health"},
      {"HEAD", "/automation/health"},    {"POST", "/automation/health"},   {"GET", "/automation/execute"},
      {"PUT", "/automation/execute"},    {"DELETE", "/automation/health"}, {"GET", "/"},
      {"FOO", "/automation/health"},     {"PROPFIND", "/automation/execute"}, {"get", "/automation/health"},
  };
  for (const auto& c : cases) {
    httplib::Request req;
    req.method = c.method;
    req.path = c.target;
    auto r = client_->send(req);
    ASSERT_TRUE(r) << c.method << " " << c.target;
    EXPECT_EQ(r->status, 404) << c.method << " " << c.target;
    // A reply to HEAD carries no body, so only its status can be checked.
    if (c.method != "HEAD") {
      EXPECT_EQ(r->body, R"({"error":"Not found"})") << c.method << " " << c.target;
    }
  }
  EXPECT_TRUE(main_.scripts.empty());
}

TEST_F(AutomationServerTest, OptionsOnAnyTargetIsNoContent) {
  for (const char* target : {"/automation/execute", "/nothing", "/automation/health?x"}) {
    auto r = client_->Options(target);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 204) << target;
    EXPECT_EQ(r->body, "");
    EXPECT_EQ(r->get_header_value("Access-Control-Allow-Methods"), "GET, POST, OPTIONS");
    // The 204 branch sets just the CORS headers and does not go through reply_json, which would
    // add a content type.
    EXPECT_FALSE(r->has_header("Content-Type"));
  }
}

TEST_F(AutomationServerTest, BrowserPagesAndForeignHostsAreRefused) {
  const httplib::Headers refused[] = {
      {{"Origin", "http://evil.example"}},
      {{"Origin", "null"}},
      // A page's <img> or link carries no Origin, but the browser names it as a page's request.
      {{"Sec-Fetch-Site", "same-site"}},
      {{"Sec-Fetch-Site", "cross-site"}},
      {{"Sec-Fetch-Site", "same-origin"}},
      {{"Host", "evil.example:" + std::to_string(options_.port)}},
      {{"Host", "127.0.0.1:1"}},
      {{"Host", "localhost"}},
  };
  for (const auto& headers : refused) {
    // POST on this target would otherwise give 404 and OPTIONS 204, so a 403 for all three shows
    // that the refusal comes before routing.
    for (const char* method : {"GET", "POST", "OPTIONS"}) {
      httplib::Request req;
      req.method = method;
      req.path = "/automation/health";
      req.headers = headers;
      auto r = client_->send(req);
      ASSERT_TRUE(r);
      EXPECT_EQ(r->status, 403) << method << " " << headers.begin()->second;
      EXPECT_FALSE(error_of(r).empty());
    }
  }
  auto ok = client_->Get("/automation/health", {{"Host", "localhost:" + std::to_string(options_.port)}});
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
  // An address the user typed into a browser is the user's own request.
  auto typed = client_->Get("/automation/health", {{"Sec-Fetch-Site", "none"}});
  ASSERT_TRUE(typed);
  EXPECT_EQ(typed->status, 200);
  EXPECT_TRUE(main_.scripts.empty());
}

TEST_F(AutomationServerTest, ExecuteRefusesBadBodies) {
  struct Case {
    std::string body;
    std::string error_prefix;
  };
  // The first three bodies fail in the parser, the next in the UTF-8 check, and the rest are valid
  // JSON without a text "command" in an object.
  const Case cases[] = {
      {"not json", "Invalid JSON: "},
      {"", "Invalid JSON: "},
      {R"({"command":"getTitle")", "Invalid JSON: "},
      {"\xff\xfe", "Failed to read body: "},
      {R"({"command":5})", "Missing 'command' field"},
      {R"({"command":null})", "Missing 'command' field"},
      {R"({"args":{}})", "Missing 'command' field"},
      {R"(["getTitle"])", "Missing 'command' field"},
  };
  for (const auto& c : cases) {
    auto r = post(c.body);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400) << c.body;
    // rfind with position 0 can match only at the start, so this tests for a prefix; the parser's
    // own wording after it is left open.
    EXPECT_EQ(error_of(r).rfind(c.error_prefix, 0), 0u) << c.body << " -> " << error_of(r);
  }
  // One byte over the limit, 16777217 in all. The library rejects it with 413, which the error
  // handler rewrites as a 400 with the usual JSON body.
  auto oversized = post(std::string(kMaxRequestBody + 1, ' '));
  ASSERT_TRUE(oversized);
  EXPECT_EQ(oversized->status, 400);
  EXPECT_EQ(oversized->get_header_value("Content-Type"), "application/json");
  EXPECT_EQ(error_of(oversized).rfind("Failed to read body: ", 0), 0u) << error_of(oversized);
  EXPECT_TRUE(main_.scripts.empty());
}

TEST_F(AutomationServerTest, ExecuteHandsTheScriptToMainAndAnswersWithoutTheResult) {
  auto r = post(R"({"command":"getTitle","args":{"x":[1,2]}})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, R"({"command":"getTitle","message":"Command executed","success":true})");
  ASSERT_EQ(main_.scripts.size(), 1u);
  // The args are parsed and serialized again on the way, so the script holds their compact form
  // and not the client's spacing.
  EXPECT_NE(main_.scripts[0].find(R"(bridge.execute("getTitle", {"x":[1,2]}))"), std::string::npos);

  // Leaving args out and sending null are different: the first reaches the bridge as {}, the
  // second as null.
  post(R"({"command":"wait"})");
  post(R"({"command":"wait","args":null})");
  ASSERT_EQ(main_.scripts.size(), 3u);
  EXPECT_NE(main_.scripts[1].find(R"(bridge.execute("wait", {}))"), std::string::npos);
  EXPECT_NE(main_.scripts[2].find(R"(bridge.execute("wait", null))"), std::string::npos);
}

TEST_F(AutomationServerTest, ExecuteAndScreenshotReportAMissingMainOrAFailedHandOver) {
  // Set while no request is running. Both routes must report the failure at once, the screenshot
  // route without looking in the slot.
  main_.outcome = {EvalOutcome::Status::kNoMainWindow, ""};
  EXPECT_EQ(error_of(post(R"({"command":"getTitle"})")), "Main window not found");
  EXPECT_EQ(error_of(client_->Get("/automation/screenshot")), "Main window not found");

  main_.outcome = {EvalOutcome::Status::kFailed, "the page is gone"};
  auto r = post(R"({"command":"getTitle"})");
  EXPECT_EQ(r->status, 500);
  EXPECT_EQ(error_of(r), "Script execution failed: the page is gone");
  auto s = client_->Get("/automation/screenshot");
  EXPECT_EQ(s->status, 500);
  EXPECT_EQ(error_of(s), "Screenshot request failed: the page is gone");
}

TEST_F(AutomationServerTest, ScreenshotTakesTheSlotAndDecodesIt) {
  struct Case {
    std::optional<std::string> slot;
    int status;
    std::string body_or_error;
  };
  const std::string not_available = "Screenshot not available. Make sure pagecanvas is loaded.";
  // A prefix with nothing after it is a valid empty image, so it gives 200. The line break inside
  // the third value is skipped, and its 11 characters carry 66 bits: 8 bytes, with 2 bits dropped.
  // The upper-case PNG and the value lacking the comma both miss the exact prefix.
  const Case cases[] = {
      {std::nullopt, 500, not_available},
      {"data:image/png;base64,", 200, ""},
      {"data:image/png;base64,iVBORw0K\nGgo=", 200, "\x89PNG\r\n\x1a\n"},
      {"data:image/PNG;base64,iVBORw0KGgo=", 500, not_available},
      {"data:image/jpeg;base64,iVBORw0KGgo=", 500, not_available},
      {"data:image/png;base64", 500, not_available},
      {"data:image/png;base64,iVBO*", 500, "Base64 decode failed: Invalid base64 character: *"},
  };
  for (const auto& c : cases) {
    main_.screenshot = c.slot;
    auto r = client_->Get("/automation/screenshot");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status) << c.slot.value_or("(empty)");
    if (c.status == 200) {
      EXPECT_EQ(r->body, c.body_or_error);
      EXPECT_EQ(r->get_header_value("Content-Type"), "image/png");
      EXPECT_EQ(r->get_header_value("Access-Control-Allow-Origin"), "*");
    } else {
      EXPECT_EQ(error_of(r), c.body_or_error);
    }
    // Holds for the failing cases as well, since the route takes the value before checking it.
    EXPECT_FALSE(take_screenshot().has_value()) << "the route leaves the slot empty";
  }
}

TEST_F(AutomationServerTest, ALaterScreenshotRequestGetsAnImageThatArrivedLate) {
  // Keeps the fake from storing an image of its own, so the one placed by hand is all the route
  // can find.
  main_.screenshot.reset();
  put_screenshot("data:image/png;base64,AAAA");  // landed after an earlier request gave up
  auto r = client_->Get("/automation/screenshot");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  // "AAAA" is four zero indexes, 24 bits, hence three zero bytes.
  EXPECT_EQ(r->body, std::string(3, '\0'));
}

TEST(AutomationServerBind, APortInUseGivesTheFailureLineAndReturns) {
  // If the server under test shared ports too, its bind would succeed and start_automation_server
  // would go on serving, so this test would never finish.
  httplib::Server other;  // binds the way the library does by default, port sharing included
  int port = other.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  AutomationServerOptions options;
  options.port = port;
  testing::internal::CaptureStderr();
  start_automation_server([](const std::string&) { return EvalOutcome{}; }, options);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("[Automation] Failed to start server on 127.0.0.1:" + std::to_string(port) + ": ", 0),
            0u)
      << err;
}

TEST(AutomationServerSend, AReplyTheClientCannotTakeIsLoggedAndServingGoesOn) {
  AutomationServerOptions options;
  options.port = free_loopback_port();
  // Created before the server, like the promise below, because the evaluator uses both by
  // reference from a server thread.
  int client = ::socket(AF_INET, SOCK_STREAM, 0);
  std::promise<void> reset;
  // The page lookup is where the client gives up: it resets its connection before the reply is written.
  AutomationServer server(
      [&](const std::string&) {
        // A linger time of zero makes close() reset the connection instead of ending it in the
        // normal way, so the server's write fails.
        linger abort_on_close{1, 0};
        ::setsockopt(client, SOL_SOCKET, SO_LINGER, &abort_on_close, sizeof abort_on_close);
        ::close(client);
        // A promise can be fulfilled only once, so no second request in this test may run a
        // script; the health check below does not.
        reset.set_value();
        // This outcome makes the route reply immediately with an error body, skipping the
        // two-second default pause. The body matters, because a reply without one gets no failure
        // logging.
        return EvalOutcome{EvalOutcome::Status::kNoMainWindow, ""};
      },
      options);
  ASSERT_EQ(server.bind(), "");
  testing::internal::CaptureStderr();
  std::thread thread([&] { server.run(); });

  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(options.port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  // Written by hand because the test needs the raw socket. The Host line must carry the port, or
  // the router would answer 403 before reaching the evaluator.
  const std::string request =
      "GET /automation/screenshot HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(options.port) + "\r\n\r\n";
  ASSERT_EQ(::send(client, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
  // Waits until the connection has been closed, so the next request shows that the server still
  // serves afterwards.
  reset.get_future().wait();

  httplib::Client next("127.0.0.1", options.port);
  auto health = next.Get("/automation/health");
  server.stop();
  thread.join();
  // Read only after the join, when the server's work is over and the failure line has been
  // written. It also comes before the assertions, so an early exit cannot leave stderr captured.
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
  EXPECT_NE(err.find("[Automation] Failed to send response: "), std::string::npos) << err;
}

// Runs the execute script in Node against a bridge that knows no command, and returns `_lastResult`.
std::string last_result_in_node(const std::string& command) {
  // The process id keeps test processes running side by side from overwriting each other's script.
  const std::string path = testing::TempDir() + "/execute_script-" + std::to_string(::getpid()) + ".js";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before Node opens it. The script finishes asynchronously, which is why the result is printed
  // from a timer: by then the rejected call has been stored in _lastResult.
  std::ofstream(path) << "globalThis.window = { __ZELVO_AUTOMATION__: { _lastResult: null,\n"
                         "  async execute(c, a) { throw new Error('Unknown command: ' + c); } } };\n"
                         "globalThis.console.error = () => {};\n"
                      << build_execute_script(command, "{}")
                      << "\nsetTimeout(() => process.stdout.write("
                         "JSON.stringify(window.__ZELVO_AUTOMATION__._lastResult)), 10);\n";
  std::string out;
  FILE* pipe = ::popen(("node " + path).c_str(), "r");
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

TEST(ExecuteScript, TheCommandReachesTheBridgeUnchangedWhateverItContains) {
  // Each text would break a script that pasted it in unquoted or badly escaped. The last one
  // starts with U+2028, a line separator that JSON allows unescaped in a string.
  for (const std::string command :
       {"it's", "a\"b", "back\\slash", "line\nbreak", "'); alert(1); ('", "</script>", "\xE2\x80\xA8sep"}) {
    auto result = nlohmann::json::parse(last_result_in_node(command));
    // The fake bridge puts the command it received into its error, so equality here proves that
    // the text arrived unchanged.
    EXPECT_EQ(result, (nlohmann::json{{"success", false}, {"error", "Unknown command: " + command}}))
        << command;
  }
}

}  // namespace
}  // namespace quorvel::automation
