// The zelvo scheme (embedded assets) and the command bridge: POST ipc://localhost/<command> with the
// invoke key, and the script-message fallback with reply.
#include <cstring>

#include "../core/bridge_request.h"
#include "gtk_backend.h"

namespace zelvo::detail {

namespace {

// Sends a complete response held in memory. The bytes, the stream and the response are each
// released at the end, as the next object in the chain holds its own reference. The headers are
// the exception: the response takes them over, so unreferencing them here would release them
// twice.
void finish(WebKitURISchemeRequest* request, int status, const std::string& mime, std::string body,
            const std::vector<std::pair<std::string, std::string>>& headers = {}) {
  // Copies the body, so WebKit can go on reading the stream after this function has returned and
  // the string is gone.
  GBytes* bytes = g_bytes_new(body.data(), body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, gssize(body.size()));
  webkit_uri_scheme_response_set_status(response, guint(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, mime.c_str());
  SoupMessageHeaders* soup = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : headers) soup_message_headers_append(soup, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response, soup);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// A missing header and an empty one look the same to the callers: both give an empty string.
std::string header(WebKitURISchemeRequest* request, const char* name) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* value = headers ? soup_message_headers_get_one(headers, name) : nullptr;
  return value ? value : "";
}

void refuse_other_origin(WebKitURISchemeRequest* request) {
  finish(request, 403, "text/plain", "requests from other origins are refused");
}

// The origin is checked before the path is looked at, so a refused origin cannot learn which
// assets exist. A missing asset fails the load with an error instead of a 404 page.
void serve_app_scheme(WebKitURISchemeRequest* request, gpointer data) {
  auto* backend = static_cast<GtkBackend*>(data);
  if (!asset_origin_allowed(header(request, "Origin"))) return refuse_other_origin(request);
  const gchar* path = webkit_uri_scheme_request_get_path(request);
  std::optional<ServedAsset> asset = serve_asset(backend->core().context().assets, path ? path : "");
  if (!asset) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "asset not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  finish(request, 200, asset->mime_type, std::move(asset->body));
}

// Our pages and the ipc scheme have different origins, so without these headers a page could not
// read the answers to its commands. For an origin other than kAppOrigin the list is empty and
// finish adds nothing. Vary tells caches that the answer depends on the asking origin.
std::vector<std::pair<std::string, std::string>> cors_headers(const std::string& origin) {
  if (origin != kAppOrigin) return {};
  return {{"Access-Control-Allow-Origin", std::string(kAppOrigin)},
          {"Access-Control-Allow-Methods", "POST, OPTIONS"},
          {"Access-Control-Allow-Headers", "Content-Type, Zelvo-Invoke-Key"},
          {"Vary", "Origin"}};
}

// Reads synchronously until the stream ends, in pieces of up to 16384 bytes: a body of 40000 bytes
// takes at least three reads, such as 16384, 16384 and 7232. A request without a body gives an
// empty string. The stream arrives with a reference owned by the caller, hence the unref.
std::string read_body(WebKitURISchemeRequest* request) {
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  std::string body;
  if (!stream) return body;
  char buffer[16384];
  while (true) {
    gssize n = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, nullptr);
    if (n <= 0) break;
    body.append(buffer, std::size_t(n));
  }
  g_object_unref(stream);
  return body;
}

// Steps run from cheap to costly: where the request comes from, the preflight, then body and key,
// then the window. Only a call that passes them all reaches serve_page_service or, if that does
// not know the name, the core's dispatch.
void serve_ipc_scheme(WebKitURISchemeRequest* request, gpointer data) {
  auto* backend = static_cast<GtkBackend*>(data);
  BridgeRequest req;
  req.origin = header(request, "Origin");
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  const gchar* view_uri = view ? webkit_web_view_get_uri(view) : nullptr;
  req.view_uri = view_uri ? view_uri : "";
  if (!from_our_pages(req.origin, req.view_uri)) return refuse_other_origin(request);
  const gchar* method = webkit_uri_scheme_request_get_http_method(request);
  req.method = method ? method : "";
  req.uri = webkit_uri_scheme_request_get_uri(request);
  req.invoke_key = header(request, std::string(kInvokeKeyHeader).c_str());
  auto headers = cors_headers(req.origin);

  // A preflight only announces the key header and does not carry its value, so it has to be
  // answered before the key is checked.
  if (req.method == "OPTIONS") {
    finish(request, 204, "text/plain", "", headers);
    return;
  }
  req.body = read_body(request);
  // Stands as the answer's status if parse_bridge_request fails without setting another.
  int status = 400;
  Result<BridgeCall> call = parse_bridge_request(req, backend->core().invoke_key(), &status);
  if (!call.ok()) {
    finish(request, status, "application/json", script_literal(Json(call.error())), headers);
    return;
  }
  // A command runs on behalf of a window, whose label goes to dispatch, so a view that belongs to
  // none of our windows is turned away.
  WebWindow* window = view ? backend->find_by_view(view) : nullptr;
  if (!window) {
    finish(request, 403, "application/json", script_literal(Json("unknown web view")), headers);
    return;
  }
  // The answer may come long after this handler has returned, so the request is kept alive until
  // then. reply gives the reference back, so it must run exactly once: never would leak the
  // request, twice would release it too often.
  g_object_ref(request);
  auto reply = [request, headers](int status, const Json& body) {
    finish(request, status, "application/json", script_literal(body), headers);
    g_object_unref(request);
  };
  // True means the service has taken the call and answers through its copy of reply. On false it
  // has not used it, and the responder below becomes the only one to answer.
  if (serve_page_service(backend, window, call.value(), reply)) return;
  auto responder = std::make_shared<Responder>(
      [reply](bool ok, const Json& payload) { reply(ok ? 200 : 400, payload); },
      [backend](std::function<void()> fn) { backend->post(std::move(fn)); });
  backend->core().dispatch(std::move(call.value()), window->label, responder);
}

// The fallback: webkit.messageHandlers.zelvoIpc.postMessage({cmd, args, key, label}) answered with
// {ok, payload}. The channel exists only in the bridge's own script world, which only the top frame of
// our pages has (bridge_world.js).
gboolean on_message(WebKitUserContentManager* manager, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto* backend = static_cast<GtkBackend*>(data);
  // Text that is missing or not JSON becomes a discarded value instead of an exception, which must
  // not pass through GTK's C code. The is_object check below then answers it as invalid.
  GCharPtr text(jsc_value_to_json(value, 0));
  Json message = Json::parse(text ? text.get() : "", nullptr, false);
  GObjectPtr<JSCContext> context = retain(jsc_value_get_context(value));
  // Keeps the reply usable after this handler returns, for commands that finish later. send
  // releases it, so every path must call send once.
  webkit_script_message_reply_ref(reply);
  // The context is needed to build the answer's value later. The shared pointer lets copies of
  // this lambda share one reference, released with the last of them.
  auto send = [reply, context = std::shared_ptr<JSCContext>(context.release(), g_object_unref)](
                  bool ok, const Json& payload) {
    Json answer = {{"ok", ok}, {"payload", payload}};
    std::string json = script_literal(answer);
    JSCValue* result = jsc_value_new_from_json(context.get(), json.c_str());
    webkit_script_message_reply_return_value(reply, result);
    g_object_unref(result);
    webkit_script_message_reply_unref(reply);
  };
  // Every path returns TRUE, also the failing ones, because the message has been handled and its
  // answer is sent, or will be, through send.
  if (!message.is_object() || !message.contains("cmd") || !message["cmd"].is_string()) {
    send(false, "invalid bridge message");
    return TRUE;
  }
  // Pages opened by a page share its content manager, so the sender names its window: one whose view
  // uses this content manager. The key check below still applies, and only pages of our own scheme
  // count as local.
  auto text_field = [&](const char* key) {
    auto it = message.find(key);
    return it != message.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  WebWindow* w = backend->find(text_field("label"));
  // The label is only the sender's claim. It is accepted when that window's view uses the content
  // manager the message came in on, so a label from an unrelated window is refused.
  if (!w || webkit_web_view_get_user_content_manager(w->view) != manager) {
    send(false, "unknown window");
    return TRUE;
  }
  const gchar* view_uri = webkit_web_view_get_uri(w->view);
  BridgeRequest req;
  // The message is rebuilt as the POST request the ipc scheme would have received, so both routes
  // share one parser and one key check.
  req.method = "POST";
  std::string cmd = message["cmd"].get<std::string>();
  GCharPtr escaped(g_uri_escape_string(cmd.c_str(), nullptr, FALSE));
  req.uri = std::string("ipc://localhost/") + escaped.get();
  // Only the top frame of our own pages holds the key, so the page address stands in for the origin.
  req.view_uri = view_uri ? view_uri : "";
  req.origin = is_app_uri(req.view_uri) ? std::string(kAppOrigin) : "";
  req.invoke_key = text_field("key");
  req.body = message.contains("args") ? script_literal(message["args"]) : "";
  Result<BridgeCall> call = parse_bridge_request(req, backend->core().invoke_key());
  if (!call.ok()) {
    send(false, call.error());
    return TRUE;
  }
  auto responder = std::make_shared<Responder>(
      send, [backend](std::function<void()> fn) { backend->post(std::move(fn)); });
  backend->core().dispatch(std::move(call.value()), w->label, responder);
  return TRUE;
}

}  // namespace

// Both handlers get the raw backend pointer with no destroy callback, so it must stay alive while
// the context can serve requests. It has to run before the first page loads, or WebKit has no
// handler for its address. Marking zelvo as secure gives our pages the web features reserved for
// secure contexts; marking ipc as CORS-enabled lets them send it cross-origin requests.
void register_schemes(WebKitWebContext* context, GtkBackend* backend) {
  webkit_web_context_register_uri_scheme(context, "zelvo", serve_app_scheme, backend, nullptr);
  webkit_web_context_register_uri_scheme(context, "ipc", serve_ipc_scheme, backend, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "zelvo");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "ipc");
}

// The detail after "::" must match the registered handler name, or on_message never runs. The
// handler gets the backend and not this window, since windows can share a content manager and
// on_message finds the right one by label.
void connect_message_bridge(WebWindow* w) {
  webkit_user_content_manager_register_script_message_handler_with_reply(w->content.get(), "zelvoIpc",
                                                                         kBridgeWorld);
  g_signal_connect(w->content.get(), "script-message-with-reply-received::zelvoIpc", G_CALLBACK(on_message),
                   w->backend);
}

}  // namespace zelvo::detail
