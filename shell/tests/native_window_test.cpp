/*
 * Checks how native_window_config turns a URL, a title and a number into a window configuration,
 * or into an error when the URL does not parse.
 */
#include "commands/native_window.h"

#include <gtest/gtest.h>

namespace quorvel::shell {
namespace {

TEST(NativeWindow, AbsoluteUrlsOpenInAnExternalWindowOfTheFixedSize) {
  zelvo::Result<zelvo::WindowConfig> config =
      native_window_config("https://example.com/docs?q=1#top", "Docs", 1765800000123);
  ASSERT_TRUE(config.ok()) << config.error();
  // The label is "external-" followed by the third argument in decimal.
  EXPECT_EQ(config->label, "external-1765800000123");
  EXPECT_EQ(config->url.kind, zelvo::WindowUrl::Kind::External);
  EXPECT_EQ(config->url.value, "https://example.com/docs?q=1#top");
  EXPECT_EQ(config->title, "Docs");
  EXPECT_EQ(config->size.width, 1200);
  EXPECT_EQ(config->size.height, 800);
  // Asserted, not just expected, because the next lines dereference the optional.
  ASSERT_TRUE(config->min_size);
  EXPECT_EQ(config->min_size->width, 600);
  EXPECT_EQ(config->min_size->height, 400);
  EXPECT_TRUE(config->visible);
  EXPECT_TRUE(config->center);
  EXPECT_FALSE(config->maximized);

  // A scheme is enough: about:blank and mailto: have no host and still pass.
  for (const char* url : {"http://localhost:4446/", "about:blank", "mailto:someone@example.com"}) {
    EXPECT_TRUE(native_window_config(url, "", 1).ok()) << url;
  }
}

TEST(NativeWindow, TextsThatAreNotAbsoluteUrlsAreRefused) {
  // The last two have a scheme but fail on the host part: one lacks the closing bracket of its
  // IPv6 address, the other's port is above 65535.
  for (const char* url :
       {"example.com", "/just/a/path", "", "://nothing", "http://[::1/", "http://host:99999/"}) {
    zelvo::Result<zelvo::WindowConfig> config = native_window_config(url, "t", 1);
    ASSERT_FALSE(config.ok()) << url;
    EXPECT_EQ(config.error().rfind("Invalid URL: ", 0), 0u) << config.error();
    // Some reason must follow the prefix; its wording is left open.
    EXPECT_GT(config.error().size(), std::string("Invalid URL: ").size());
  }
}

}  // namespace
}  // namespace quorvel::shell
