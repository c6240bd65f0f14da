/*
 * Runs read_backend_port over a table of PORT values, changing the process's real environment for
 * each case and unsetting the variable at the end, so that no case leaks into later tests.
 */
#include "service/backend_port.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace quorvel::service {
namespace {

TEST(ReadBackendPort, FollowsThePortRules) {
  struct Case {
    std::optional<std::string> env;
    std::uint16_t port;
  };
  // 4446 is expected wherever PORT is unset or not acceptable. One leading plus and leading zeros
  // are allowed, so "+0008080" gives 8080, while spaces, a minus, a second plus or trailing
  // letters are not. 65535 is still taken and 65536 falls back; "0" stays 0.
  const Case cases[] = {
      {std::nullopt, 4446}, {"", 4446},         {"+", 4446},        {"-1", 4446},
      {"-0", 4446},         {"80 80", 4446},    {" 8080", 4446},    {"8080 ", 4446},
      {"80a", 4446},        {"0x10", 4446},     {"65536", 4446},    {"99999999999999999999", 4446},
      {"++8080", 4446},     {"8080+", 4446},    {"\xff\xfe", 4446}, {"+8080", 8080},
      {"08080", 8080},      {"+0008080", 8080}, {"65535", 65535},   {"0", 0},
      {"4447", 4447},
  };
  for (const auto& c : cases) {
    if (c.env) {
      ::setenv("PORT", c.env->c_str(), 1);
    } else {
      ::unsetenv("PORT");
    }
    EXPECT_EQ(read_backend_port(), c.port) << (c.env ? "PORT=" + *c.env : "PORT unset");
  }
  ::unsetenv("PORT");
}

}  // namespace
}  // namespace quorvel::service
