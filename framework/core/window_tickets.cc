/*
 * Keeps single-use tickets in a vector in order of issue. Both issue and redeem drop expired
 * tickets first, so their searches see live ones only.
 */
#include "window_tickets.h"

#include <algorithm>

namespace zelvo::detail {

void WindowTickets::drop_expired(Clock::time_point now) {
  // A ticket is already dead at the very instant it expires.
  std::erase_if(tickets_, [now](const Ticket& t) { return t.expires <= now; });
}

void WindowTickets::issue(const std::string& opener, const std::string& url, Clock::time_point now,
                          const std::string& name) {
  drop_expired(now);
  auto held = std::count_if(tickets_.begin(), tickets_.end(), [&](const Ticket& t) { return t.opener == opener; });
  // New tickets go to the back, so the first match is the opener's oldest; a ninth ticket pushes
  // out the first.
  if (std::size_t(held) >= kMaxPerWindow) {
    tickets_.erase(std::find_if(tickets_.begin(), tickets_.end(), [&](const Ticket& t) { return t.opener == opener; }));
  }
  tickets_.push_back(Ticket{opener, url, now + kLifetime, name});
}

bool WindowTickets::redeem(const std::string& opener, const std::string& url, Clock::time_point now,
                           std::string* name) {
  drop_expired(now);
  auto it = std::find_if(tickets_.begin(), tickets_.end(),
                         [&](const Ticket& t) { return t.opener == opener && t.url == url; });
  if (it == tickets_.end()) return false;
  // The name is copied before the erase, which invalidates the iterator.
  if (name) *name = it->name;
  tickets_.erase(it);
  return true;
}

void WindowTickets::forget(const std::string& opener) {
  std::erase_if(tickets_, [&](const Ticket& t) { return t.opener == opener; });
}

}  // namespace zelvo::detail
