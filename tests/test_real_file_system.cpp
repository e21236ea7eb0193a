// The disk as the removal routines see it: what is missing is quietly not
// there, but a place that cannot be looked at raises instead of passing for
// missing, so nothing it may hold is ever reported as gone.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>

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
