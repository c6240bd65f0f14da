// The record of the files last dropped on each window, on a real folder with a link into it.
#include "../core/last_drop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace zelvo::detail {
namespace {

namespace fs = std::filesystem;

// Gives each test a fresh folder of files and a link to it, while the record of drops is one
// instance shared by the whole process. The tests record a drop for a window and then look paths
// up, which compares files by where they really are and not by how the path is spelled.
class LastDropsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zelvo-drop-XXXXXX";
    root_ = mkdtemp(pattern);
    fs::create_directories(root_ / "desk" / "folder");
    std::ofstream(root_ / "desk" / "notes.txt") << "n";
    std::ofstream(root_ / "desk" / "other.txt") << "o";
    std::ofstream(root_ / "desk" / "folder" / "inner.txt") << "i";
    fs::create_directory_symlink(root_ / "desk", root_ / "desk-link");
    // The shared instance outlives a test, so what an earlier one recorded for these two windows
    // is cleared first.
    drops_.forget("main");
    drops_.forget("external-1");
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string at(const std::string& rel) const { return (root_ / rel).string(); }

  LastDrops& drops_ = LastDrops::instance();
  fs::path root_;
};

TEST_F(LastDropsTest, TheWindowReadsExactlyWhatWasDroppedOnIt) {
  // A dropped folder is found itself, but not the files in it. The relative path is recorded along
  // with the others and still cannot be found.
  drops_.record("main", {at("desk/notes.txt"), at("desk/folder"), "relative/x.txt"});
  const std::string notes = at("desk/notes.txt");
  struct Case {
    std::string window;
    std::string path;
    bool found;
  };
  for (const Case& c : std::vector<Case>{
           {"main", notes, true},
           {"main", at("desk/./folder/../notes.txt"), true},
           {"main", at("desk-link/notes.txt"), true},
           {"main", at("desk//notes.txt"), true},
           {"main", at("desk/folder"), true},
           {"main", at("desk/other.txt"), false},
           {"main", at("desk/folder/inner.txt"), false},
           {"main", at("desk"), false},
           {"main", "relative/x.txt", false},
           {"main", "desk/notes.txt", false},
           {"external-1", notes, false},
       }) {
    std::optional<std::string> found = drops_.find(c.window, c.path);
    EXPECT_EQ(found.has_value(), c.found) << c.window << " " << c.path;
    // The folder is a hit as well but resolves to itself, so it is left out of the comparison with
    // the notes file. The other hits are different spellings of that one file and must all give
    // the same resolved path.
    if (found && c.path != at("desk/folder")) {
      EXPECT_EQ(*found, fs::canonical(notes).string()) << c.path;
    }
  }
}

TEST_F(LastDropsTest, ANewDropReplacesTheLastAndAClosedWindowKeepsNothing) {
  drops_.record("main", {at("desk/notes.txt")});
  // The second drop takes the place of the first instead of adding to it, so the notes file is no
  // longer found.
  drops_.record("main", {at("desk/other.txt")});
  EXPECT_FALSE(drops_.find("main", at("desk/notes.txt")));
  EXPECT_TRUE(drops_.find("main", at("desk/other.txt")));

  drops_.forget("main");
  EXPECT_FALSE(drops_.find("main", at("desk/other.txt")));
}

TEST_F(LastDropsTest, ALinkDroppedIsReadWhereItPoints) {
  // The drop is recorded through the link and found through the real path, so the link was
  // resolved on the way.
  drops_.record("main", {at("desk-link/notes.txt")});
  EXPECT_TRUE(drops_.find("main", at("desk/notes.txt")));
  // Pointed elsewhere after the drop, the link no longer names the dropped file.
  fs::remove(root_ / "desk-link");
  // The old link had to be removed first, as creating one over an existing name fails. The path
  // now leads to "desk/folder/notes.txt", which does not exist, so this lookup succeeds only if it
  // relies on the path's text or on an earlier resolution.
  fs::create_directory_symlink(root_ / "desk" / "folder", root_ / "desk-link");
  EXPECT_FALSE(drops_.find("main", at("desk-link/notes.txt")));
}

}  // namespace
}  // namespace zelvo::detail
