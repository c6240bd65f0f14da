/*
 * Checks probe_backend against a real loopback socket: true while it listens, false once that port
 * is closed, and false for port 0.
 */
#include "service/probe_backend.h"

#include <gtest/gtest.h>

#include "support/loopback.h"

namespace quorvel::service {
namespace {

TEST(ProbeBackend, TrueOnlyWhileSomethingListens) {
  testing_support::LoopbackListener listener;
  ASSERT_TRUE(listener.ok());
  EXPECT_TRUE(probe_backend(listener.port()));
  listener.close();
  EXPECT_FALSE(probe_backend(listener.port()));
  EXPECT_FALSE(probe_backend(0));
}

}  // namespace
}  // namespace quorvel::service
