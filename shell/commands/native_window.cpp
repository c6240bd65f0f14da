/*
 * Turns a URL and a title into the configuration of an external window, without creating the
 * window. GLib parses the URL and writes it back as text, and smart pointers release the GLib
 * objects on each return path.
 */
#include "commands/native_window.h"

#include <glib.h>

#include <chrono>
#include <memory>

namespace quorvel::shell {
namespace {

struct UriDeleter {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};
struct ErrorDeleter {
  void operator()(GError* error) const { g_error_free(error); }
};
struct CharsDeleter {
  void operator()(char* text) const { g_free(text); }
};

}  // namespace

zelvo::Result<zelvo::WindowConfig> native_window_config(const std::string& url, const std::string& title,
                                                        std::int64_t unix_ms) {
  GError* raw_error = nullptr;
  std::unique_ptr<GUri, UriDeleter> uri(g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, &raw_error));
  // Takes ownership before the null check, so the error is freed on the failure path too, after
  // its message has been copied into the result.
  std::unique_ptr<GError, ErrorDeleter> error(raw_error);
  if (!uri)
    return zelvo::failure(std::string("Invalid URL: ") + (error ? error->message : "cannot be parsed"));
  std::unique_ptr<char, CharsDeleter> parsed(g_uri_to_string(uri.get()));

  zelvo::WindowConfig config;
  // For 1700000000000 the label is "external-1700000000000"; the prefix keeps it different from
  // "main", so the close question ignores these windows.
  config.label = "external-" + std::to_string(unix_ms);
  config.create = false;
  config.url = zelvo::WindowUrl::external(parsed.get());
  config.title = title;
  config.size = {1200, 800};
  config.min_size = zelvo::Size{600, 400};
  config.visible = true;
  config.center = true;
  return config;
}

std::int64_t unix_time_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace quorvel::shell
