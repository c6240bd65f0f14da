// Tickets for windows our pages open: one use, one window, one address, a short life.
#include "../core/window_tickets.h"

#include <gtest/gtest.h>

namespace zelvo::detail {
namespace {

using namespace std::chrono_literals;

TEST(WindowTickets, OpenOneAddressOnceForTheWindowThatAskedWhileFresh) {
  const auto t0 = WindowTickets::Clock::time_point{} + 1h;
  const std::string popup = "zelvo://localhost/terminal-popup?sessionId=s1";
  WindowTickets tickets;
  EXPECT_FALSE(tickets.redeem("main", popup, t0));  // nothing handed out

  tickets.issue("main", popup, t0);
  EXPECT_FALSE(tickets.redeem("window-1", popup, t0));                        // another window
  EXPECT_FALSE(tickets.redeem("main", popup + "&command=x", t0));             // another address
  EXPECT_FALSE(tickets.redeem("main", "zelvo://localhost/terminal-popup", t0));
  EXPECT_TRUE(tickets.redeem("main", popup, t0 + 1s));
  EXPECT_FALSE(tickets.redeem("main", popup, t0 + 1s));  // used up

  tickets.issue("main", popup, t0);
  EXPECT_FALSE(tickets.redeem("main", popup, t0 + WindowTickets::kLifetime));  // expired

  tickets.issue("main", popup, t0);
  tickets.issue("main", popup, t0);
  EXPECT_TRUE(tickets.redeem("main", popup, t0));
  EXPECT_TRUE(tickets.redeem("main", popup, t0));  // two asked, two given

  tickets.issue("main", popup, t0);
  tickets.forget("main");
  EXPECT_FALSE(tickets.redeem("main", popup, t0));

  // A ticket hands out the name the page gave its window; the first ticket for the address goes first.
  tickets.issue("main", popup, t0, "terminal-s1");
  tickets.issue("main", popup, t0);
  std::string name = "stale";
  EXPECT_TRUE(tickets.redeem("main", popup, t0, &name));
  EXPECT_EQ(name, "terminal-s1");
  EXPECT_TRUE(tickets.redeem("main", popup, t0, &name));
  EXPECT_EQ(name, "");
}

TEST(WindowTickets, AWindowHoldsABoundedNumber) {
  const auto t0 = WindowTickets::Clock::time_point{} + 1h;
  WindowTickets tickets;
  for (std::size_t i = 0; i <= WindowTickets::kMaxPerWindow; ++i) {
    tickets.issue("main", "zelvo://localhost/" + std::to_string(i), t0);
  }
  tickets.issue("other", "zelvo://localhost/0", t0);
  EXPECT_FALSE(tickets.redeem("main", "zelvo://localhost/0", t0));  // the oldest gave way
  for (std::size_t i = 1; i <= WindowTickets::kMaxPerWindow; ++i) {
    EXPECT_TRUE(tickets.redeem("main", "zelvo://localhost/" + std::to_string(i), t0)) << i;
  }
  EXPECT_TRUE(tickets.redeem("other", "zelvo://localhost/0", t0));
}

}  // namespace
}  // namespace zelvo::detail
