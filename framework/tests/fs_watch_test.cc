// The file watch on a real folder reached through a link: changes are reported under the name asked for.
#include "../sets/fs_watch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>

namespace zelvo::detail {
namespace {

namespace fs = std::filesystem;

class FsWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zelvo-watch-XXXXXX";
    root_ = mkdtemp(pattern);
    fs::create_directories(root_ / "var" / "home" / "ada" / "Quorvel" / "env-1");
    fs::create_directory_symlink(root_ / "var" / "home", root_ / "home");
  }
  void TearDown() override { fs::remove_all(root_); }

  // Waits (generously) until the reported paths hold every one of `wanted`.
  bool wait_for(const std::set<std::string>& wanted) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] {
      for (const std::string& path : wanted) {
        if (!reported_.count(path)) return false;
      }
      return true;
    });
  }

  FsWatch::Notify recorder() {
    return [this](const Json& event) {
      std::lock_guard<std::mutex> lock(mutex_);
      for (const Json& path : event["paths"]) reported_.insert(path.get<std::string>());
      changed_.notify_all();
    };
  }

  fs::path root_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::set<std::string> reported_;
};

TEST_F(FsWatchTest, ReportsChangesUnderTheFolderAskedForNotWhereTheLinkLeads) {
  const std::string asked = (root_ / "home" / "ada" / "Quorvel" / "env-1").string();
  const std::string real = fs::canonical(asked).string();
  ASSERT_NE(asked, real);
  auto watch = FsWatch::start({{real, asked}}, true, std::chrono::milliseconds(50), recorder());
  ASSERT_TRUE(watch.ok()) << watch.error();

  std::ofstream(real + "/a.txt") << "a";
  ASSERT_TRUE(wait_for({asked + "/a.txt"}));
  // A folder made after the start is watched too, under the same name.
  fs::create_directory(real + "/src");
  ASSERT_TRUE(wait_for({asked + "/src"}));
  std::ofstream(real + "/src/b.ts") << "b";
  ASSERT_TRUE(wait_for({asked + "/src/b.ts"}));

  std::lock_guard<std::mutex> lock(mutex_);
  for (const std::string& path : reported_) EXPECT_EQ(path.rfind(asked + "/", 0), 0u) << path;
}

}  // namespace
}  // namespace zelvo::detail
