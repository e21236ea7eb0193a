// The disk as the removal routines see it: what is missing is quietly not
// there, but a place that cannot be looked at raises instead of passing for
// missing, so nothing it may hold is ever reported as gone.

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>

#include "doubles/Harness.h"
#include "doubles/MacTree.h"
#include "platform/Errors.h"

namespace fs = std::filesystem;
using platform::FileItem;
using platform::StandardFolder;

namespace {

// Longer than any path the system will look at.
fs::path pastThePathLimit(const fs::path& base) {
  fs::path path = base;
  while (path.string().size() <= 4096) path /= std::string(250, 'x');
  return path;
}

int errorNumberOf(const std::function<void()>& use) {
  try {
    use();
  } catch (const platform::PlatformError& e) {
    return e.number();
  }
  return 0;
}

}  // namespace

TEST(RealFileSystem, WhatIsMissingIsQuietlyAbsent) {
  doubles::MacTree tree;
  tree.file("/Library/plain-file");
  tree.link("/Library/loop", tree.at("/Library/loop"));
  const auto& disk = tree.fs();
  const FileItem library = disk.standardFolder(StandardFolder::SharedLibrary);

  EXPECT_TRUE(disk.standardFolder(StandardFolder::UserLibrary).exists());
  EXPECT_FALSE(library.child("Speech").exists());
  EXPECT_TRUE(library.child("Speech").child("Ostrel Software").isAbsent());
  EXPECT_TRUE(library.child("plain-file").child("x").isAbsent());
  EXPECT_TRUE(library.child("loop").child("x").isAbsent());
  EXPECT_FALSE(FileItem(&disk, tree.at("/Library/plain-file/x")).exists());

  const platform::RealFileSystem homeless(tree.at("/"), tree.at("/Users/nobody"));
  EXPECT_TRUE(homeless.standardFolder(StandardFolder::UserPreferences).isAbsent());
}

TEST(RealFileSystem, APlaceThatCannotBeLookedAtRaises) {
  doubles::MacTree tree;
  const fs::path tooLong = pastThePathLimit(tree.at("/Library"));
  const platform::RealFileSystem disk(tree.at("/"), tooLong);
  const FileItem far(&disk, tooLong);

  EXPECT_EQ(errorNumberOf([&] { disk.standardFolder(StandardFolder::UserPreferences); }),
            ENAMETOOLONG);
  EXPECT_EQ(errorNumberOf([&] { far.exists(); }), ENAMETOOLONG);
  EXPECT_EQ(errorNumberOf([&] { far.child("x"); }), ENAMETOOLONG);
}

// Every name the program looks up is a constant, but this is what keeps a
// lookup, and so an `rm -rf` of what it yields, inside its folder.
TEST(RealFileSystem, ANameThatLeavesItsFolderIsNoChildOfIt) {
  doubles::Harness h;  // deletes for real
  const char* const kept[] = {"/Library/Folder/a/b", "/Library/Folder/x", "/Library/sibling",
                              "/outside"};
  for (const char* path : kept) h.tree.file(path);
  const FileItem folder(&h.tree.fs(), h.tree.at("/Library/Folder"));
  const std::string names[] = {"..", ".", "", "a/b", h.tree.at("/outside").string(),
                               std::string("x\0y", 3)};

  removal::RemovalList yielded;
  for (const std::string& name : names) {
    SCOPED_TRACE(testing::Message() << "name \"" << name << "\" (" << name.size() << " bytes)");
    const FileItem child = folder.child(name);
    EXPECT_TRUE(child.isAbsent()) << "looked up as " << child.path();
    yielded.push_back(child);
  }
  h.remover.DeleteAllUsingShell(yielded, false);

  for (const char* path : kept) EXPECT_TRUE(h.tree.has(path)) << path << " was deleted";
}

namespace {

constexpr StandardFolder kUserFolders[] = {StandardFolder::UserLibrary,
                                           StandardFolder::UserPreferences,
                                           StandardFolder::UserApplicationSupport};

// The user's folders yield no item; each system-wide one is there when its
// folder under `root` is.
bool onlyUserFoldersAbsent(const platform::FileSystem& disk, const fs::path& root) {
  for (const StandardFolder which : kUserFolders)
    if (!disk.standardFolder(which).isAbsent()) return false;
  const std::pair<StandardFolder, const char*> systemFolders[] = {
      {StandardFolder::Applications, "Applications"},
      {StandardFolder::SharedLibrary, "Library"},
      {StandardFolder::SharedApplicationSupport, "Library/Application Support"}};
  for (const auto& [which, relative] : systemFolders)
    if (disk.standardFolder(which).isAbsent() == fs::is_directory(root / relative)) return false;
  return true;
}

}  // namespace

TEST(RealFileSystem, WithoutAHomeFolderOnlyTheUsersFoldersYieldNoItem) {
  doubles::MacTree tree;
  const platform::RealFileSystem homeless(tree.at("/"), std::nullopt);
  EXPECT_TRUE(onlyUserFoldersAbsent(homeless, tree.at("/")));
}

// HOME unset and a user id with no account, as containers run: the lookup
// finds no home, and that is no error.
TEST(RealFileSystem, TheCurrentUserMayHaveNoHomeFolder) {
  if (geteuid() != 0) GTEST_SKIP() << "taking on a user id with no account needs root";
  uid_t nobody = 61000;
  while (getpwuid(nobody) != nullptr) ++nobody;
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    unsetenv("HOME");
    if (setgid(nobody) != 0 || setuid(nobody) != 0) _exit(2);
    try {
      const auto disk = platform::RealFileSystem::forCurrentUser();
      _exit(onlyUserFoldersAbsent(disk, "/") ? 0 : 1);
    } catch (...) {
      _exit(3);
    }
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: cannot take on the id; 1: wrong folders; 3: raised";
}
