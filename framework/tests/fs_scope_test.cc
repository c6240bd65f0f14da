// The file-system scope on a real folder tree with links that lead out of it.
#include "../core/fs_scope.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace zelvo::detail {
namespace {

namespace fs = std::filesystem;

// Gives each test its own temporary tree, in which Quorvel under the home folder is the part in
// scope and everything beside it is not. Links inside Quorvel lead both out of it and back into
// it, and a further link gives the home folder a second name. The tests build a scope for one of
// these homes and ask it about paths, so the answers depend on real links on disk.
class FsScopeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array and not a pointer to a literal, because mkdtemp writes the generated name over the
    // X characters.
    char pattern[] = "/tmp/zelvo-scope-XXXXXX";
    root_ = mkdtemp(pattern);
    home_ = root_ / "home";
    fs::create_directories(home_ / "Quorvel" / "env-1" / "src");
    fs::create_directories(home_ / "outside");
    // Its name begins with that of the folder in scope, so a check that compared mere text
    // prefixes would wrongly admit it.
    fs::create_directories(home_ / "QuorvelEvil");
    std::ofstream(home_ / "Quorvel" / "env-1" / "README.md") << "hi";
    std::ofstream(home_ / "outside" / "secret") << "no";
    fs::create_directory_symlink(home_ / "outside", home_ / "Quorvel" / "escape");
    fs::create_symlink(home_ / "outside" / "secret", home_ / "Quorvel" / "secret-link");
    fs::create_directory_symlink(home_ / "Quorvel" / "env-1", home_ / "Quorvel" / "inside-link");
    fs::create_directory_symlink(home_, root_ / "home-link");
  }
  // Removes links themselves without following them, so each target goes only as part of the tree.
  void TearDown() override { fs::remove_all(root_); }

  // The home folder is passed in rather than taken from the environment, so the pattern applies to
  // the temporary tree and a test can choose under which name the home is known.
  FsScope scope(const fs::path& home) const { return FsScope(GlobalScope{{"$HOME/Quorvel/**"}, {}}, home); }

  fs::path root_, home_;
};

TEST_F(FsScopeTest, AllowsOnlyWhatLiesInTheFolderAfterResolvingLinks) {
  const std::string h = home_.string();
  struct Case {
    std::string path;
    bool allowed;
  };
  // The folder itself counts as inside, with or without a trailing slash. In the row that climbs
  // out through "escape", the path ends outside the scope whether ".." is applied to the text or
  // to the folder the link leads to.
  for (const Case& c : std::vector<Case>{
           {h + "/Quorvel/env-1/README.md", true},
           {h + "/Quorvel/env-1/src/new-file.ts", true},  // need not exist yet
           {h + "/Quorvel/not/yet/made", true},
           {h + "/Quorvel", true},
           {h + "/Quorvel/", true},
           {h + "//Quorvel/./env-1//README.md", true},
           {h + "/Quorvel/inside-link/README.md", true},  // a link that stays inside
           {h + "/Quorvel/env-1/../env-1/README.md", true},
           {h + "/Quorvel/../outside/secret", false},
           {h + "/Quorvel/env-1/../../outside/secret", false},
           {h + "/Quorvel/escape/secret", false},  // a folder link out of the scope
           {h + "/Quorvel/escape", false},
           {h + "/Quorvel/secret-link", false},  // a file link out of the scope
           {h + "/Quorvel/escape/../../outside/secret", false},
           {h + "/QuorvelEvil/x", false},
           {h + "/outside/secret", false},
           {h, false},
           {"/", false},
           {"/etc/passwd", false},
           {"Quorvel/env-1/README.md", false},  // relative paths are refused
           {"", false},
       }) {
    EXPECT_EQ(scope(home_).check(c.path).ok(), c.allowed) << c.path;
  }
}

TEST_F(FsScopeTest, GivesTheResolvedPathToOperateOn) {
  // The caller gets the path with its links resolved, so it can work on the very file that was
  // judged, even if the link is later pointed elsewhere.
  Result<std::string> checked = scope(home_).check(home_.string() + "/Quorvel/inside-link/README.md");
  ASSERT_TRUE(checked.ok());
  // The expected path is resolved too, since the temporary folder may itself lie behind a link.
  EXPECT_EQ(checked.value(), fs::canonical(home_ / "Quorvel" / "env-1" / "README.md").string());
  Result<std::string> refused = scope(home_).check(home_.string() + "/Quorvel/escape/secret");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().rfind("forbidden path: ", 0), 0u);
}

TEST_F(FsScopeTest, AHomeReachedThroughALinkStillMatches) {
  // $HOME itself may be a link; paths given through either name are compared resolved.
  EXPECT_TRUE(scope(root_ / "home-link").check(home_.string() + "/Quorvel/env-1/README.md").ok());
  // The reverse of the line above: here the scope knows the real home and the path comes through
  // the link. Resolving just one side would fail one of the two.
  EXPECT_TRUE(scope(home_).check((root_ / "home-link").string() + "/Quorvel/env-1/README.md").ok());
  // Scope and path use the same name here, so the refusal is due to the folder and not to
  // differing names.
  EXPECT_FALSE(scope(root_ / "home-link").check((root_ / "home-link").string() + "/outside/secret").ok());
}

TEST_F(FsScopeTest, AQuorvelFolderThatIsALinkAdmitsWhatLiesWhereItLeads) {
  // $HOME/Quorvel itself a link to a folder elsewhere: its contents are admitted, nothing beside them.
  const fs::path other_home = root_ / "other-home";
  fs::create_directories(other_home);
  fs::create_directories(root_ / "data" / "Quorvel" / "env-2");
  fs::create_directories(root_ / "data" / "elsewhere");
  fs::create_directory_symlink(root_ / "data" / "Quorvel", other_home / "Quorvel");
  const std::string h = other_home.string();
  // The real location is admitted as well, although its text contains nothing of this home folder.
  // Its parent "data" and the neighbour "elsewhere" are not, so following the link widens the
  // scope by the target folder alone.
  for (auto [path, allowed] : std::vector<std::pair<std::string, bool>>{
           {h + "/Quorvel/env-2", true},
           {h + "/Quorvel/env-2/new.txt", true},
           {(root_ / "data" / "Quorvel" / "env-2").string(), true},
           {h + "/Quorvel/../data/elsewhere", false},
           {(root_ / "data" / "elsewhere").string(), false},
           {(root_ / "data").string(), false},
       }) {
    EXPECT_EQ(scope(other_home).check(path).ok(), allowed) << path;
  }
}

TEST(PathPatterns, Glob) {
  struct Case {
    const char* pattern;
    const char* path;
    bool match;
  };
  for (const Case& c : std::vector<Case>{{"/h/Quorvel/**", "/h/Quorvel/a/b/c", true},
                                         {"/h/Quorvel/**", "/h/Quorvel", true},
                                         {"/h/Quorvel/**", "/h/QuorvelX", false},
                                         {"/h/Quorvel/*", "/h/Quorvel/a", true},
                                         {"/h/Quorvel/*", "/h/Quorvel/a/b", false},
                                         {"/h/**/x", "/h/a/b/x", true},
                                         {"/h/**/x", "/h/x", true},
                                         {"/h/*.md", "/h/a.md", true},
                                         {"/h/*.md", "/h/a.txt", false}}) {
    EXPECT_EQ(path_matches(c.pattern, c.path), c.match) << c.pattern << " ~ " << c.path;
  }
  // A ".." removes the segment before it and has no effect at the root, so "/../.." is "/".
  // Doubled and trailing slashes disappear. A relative path has no normalized form and gives
  // nothing.
  for (auto [in, out] : std::vector<std::pair<const char*, const char*>>{
           {"/a/./b/../c", "/a/c"}, {"/../..", "/"}, {"//a//b/", "/a/b"}, {"/", "/"}}) {
    EXPECT_EQ(normalize_absolute(in), out) << in;
  }
  EXPECT_FALSE(normalize_absolute("a/b"));
}

TEST(ProgramScope, AdmitsOnlyTheNamedPrograms) {
  std::vector<ScopedProgram> execute{
      {"sh", "sh", true}, {"bash", "bash", true}, {"zsh", "zsh", true}, {"open", "xdg-open", true}};
  EXPECT_EQ(find_scoped_program(&execute, "bash")->program, "bash");
  // The name asked for and the program run may differ, so callers must use the program from the
  // entry found.
  EXPECT_EQ(find_scoped_program(&execute, "open")->program, "xdg-open");
  // Names are compared whole and exactly. Even "xdg-open" is refused: it is the program of an
  // entry, and the name of that entry is "open".
  for (const char* name : {"python3", "/bin/bash", "Bash", "bash ", "xdg-open", "", "sh;rm"}) {
    EXPECT_FALSE(find_scoped_program(&execute, name).ok()) << name;
  }
  // No list at all admits nothing, not even a name the list above accepts.
  EXPECT_FALSE(find_scoped_program(nullptr, "bash").ok());
}

}  // namespace
}  // namespace zelvo::detail
