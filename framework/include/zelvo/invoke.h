// One command call from a page: its name, JSON arguments, calling window and the way to answer it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "zelvo/json.h"
#include "zelvo/result.h"
#include "zelvo/window.h"

namespace zelvo {

class AppHandle;

namespace detail {
class Responder;
}

// The text of the argument errors: "invalid args `<key>` for command `<command>`: <reason>".
std::string invalid_args_error(std::string_view command, std::string_view key, std::string_view reason);

class Invoke {
 public:
  Invoke(std::string command, Json args, std::string window_label, bool local_page,
         std::shared_ptr<detail::AppCore> core, std::shared_ptr<detail::Responder> responder);

  const std::string& command() const { return command_; }
  const Json& args() const { return args_; }
  const std::string& window_label() const { return window_label_; }
  bool is_local() const { return local_page_; }

  // Reads a required argument by key. A missing key gives
  // "invalid args `k` for command `c`: command c missing required key k"; a wrong type gives the same
  // prefix with the JSON reader's type error; a null value is of the wrong type, not missing.
  template <class T>
  Result<T> arg(std::string_view key) const {
    auto it = args_.is_object() ? args_.find(key) : args_.end();
    if (it == args_.end()) {
      return failure(invalid_args_error(command_, key,
                                        "command " + command_ + " missing required key " + std::string(key)));
    }
    try {
      return it->template get<T>();
    } catch (const std::exception& e) {
      return failure(invalid_args_error(command_, key, e.what()));
    }
  }

  // The application, to reach the worker pool, windows and page events (include zelvo/app.h).
  AppHandle app() const;

  // The calling window, or "current webview is not a WebviewWindow" when the caller has none.
  Result<Window> window() const;

  // Answers the call; the first answer wins, later ones are dropped. Any thread.
  void resolve(Json value = nullptr) const;
  void reject(std::string message) const;
  // Resolves with the value or rejects with the error text.
  template <class T>
  void answer(const Result<T>& result) const {
    if (result.ok()) {
      resolve(Json(result.value()));
    } else {
      reject(result.error());
    }
  }
  void answer(const Status& status) const {
    if (status.ok()) {
      resolve();
    } else {
      reject(status.error());
    }
  }

 private:
  std::string command_;
  Json args_;
  std::string window_label_;
  bool local_page_;
  std::shared_ptr<detail::AppCore> core_;
  std::shared_ptr<detail::Responder> responder_;
};

}  // namespace zelvo
