// The answer channel of one bridge request. The first answer wins; it is delivered on the main loop.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "zelvo/json.h"

namespace zelvo::detail {

class Responder {
 public:
  // `send` delivers the answer (runs on the main thread); `to_main` hands a function to the main loop.
  using Send = std::function<void(bool ok, const Json& payload)>;
  using ToMain = std::function<void(std::function<void()>)>;

  Responder(Send send, ToMain to_main) : send_(std::move(send)), to_main_(std::move(to_main)) {}

  void answer(bool ok, Json payload) {
    if (answered_.exchange(true)) return;
    auto send = std::move(send_);
    to_main_([send = std::move(send), ok, payload = std::move(payload)] { send(ok, payload); });
  }
  bool answered() const { return answered_.load(); }

 private:
  Send send_;
  ToMain to_main_;
  std::atomic<bool> answered_{false};
};

}  // namespace zelvo::detail
