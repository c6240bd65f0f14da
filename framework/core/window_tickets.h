// One-time tickets for windows that our own pages open. WebKitGTK does not say which frame called
// window.open, so a page of ours asks the bridge for a ticket first (the bridge knows the caller), and
// the web view's request to create a window of our scheme is only honoured with one.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace zelvo::detail {

class WindowTickets {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kLifetime{5};
  static constexpr std::size_t kMaxPerWindow = 8;

  // The window labelled `opener` may open `url` once, within kLifetime, as a window named `name` (the
  // target of window.open, which the web view does not always pass on). The oldest of a window's
  // tickets gives way when it holds kMaxPerWindow.
  void issue(const std::string& opener, const std::string& url, Clock::time_point now = Clock::now(),
             const std::string& name = {});

  // Uses up a live ticket of `opener` for exactly `url`, handing out its name; false when there is none.
  bool redeem(const std::string& opener, const std::string& url, Clock::time_point now = Clock::now(),
              std::string* name = nullptr);

  // Drops the tickets of a window that is gone.
  void forget(const std::string& opener);

 private:
  struct Ticket {
    std::string opener;
    std::string url;
    Clock::time_point expires;
    std::string name;
  };
  void drop_expired(Clock::time_point now);
  std::vector<Ticket> tickets_;
};

}  // namespace zelvo::detail
