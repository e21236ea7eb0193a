// The disk as the removal routines see it: what is missing is quietly not
// there, but a place that cannot be looked at raises instead of passing for
// missing, so nothing it may hold is ever reported as gone.

#include <dirent.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "doubles/BadDisk.h"
#include "doubles/Children.h"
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

// People move ~/Library/Preferences, or the whole ~/Library, to another disk
// and leave a link behind. A linked folder, or a link on the way to one, is
// followed: what it holds is found and deleted, and never reads as "nothing
// there" under a "Settings have been deleted".
TEST(RealFileSystem, AFolderMovedElsewhereBehindALinkIsFollowed) {
  const std::vector<std::string> items = {
      "/Applications/Lexora.app",
      "/Library/Application Support/Ostrel Software",
      "/Library/Speech/Ostrel Software",
      "~/Library/Preferences/rid.ovazuvivavevav.Lexora.plist",
      "~/Library/Application Support/rid.ovazuvivavevav.Lexora",
      "~/Library/Group Containers/group.rid.ovazuvivavevav.ostrel",
  };
  const char* const linked[] = {"/Applications",         "/Library/Application Support",
                                "/Library",              "~/Library/Preferences",
                                "~/Library/Application Support", "~/Library"};
  for (const char* folder : linked) {
    SCOPED_TRACE(folder);
    doubles::Harness h;  // deletes for real
    for (const auto& item : items) h.tree.file(item);
    const fs::path moved = h.tree.base() / "other disk" / "moved";
    fs::create_directories(moved.parent_path());
    fs::rename(h.tree.at(folder), moved);
    h.tree.link(folder, moved);

    h.remover.UninstallOstrel(true, true, true);

    EXPECT_THAT(h.tree.present(items), testing::IsEmpty());
    EXPECT_THAT(h.log.lines, testing::IsEmpty());
    EXPECT_EQ(h.report.successes.size(), 1u);
    EXPECT_THAT(h.report.alerts, testing::IsEmpty());
    EXPECT_TRUE(fs::is_symlink(h.tree.at(folder)) && fs::is_directory(moved))
        << "the link and what it points at stay";
  }
}

namespace {

// Gives up, for the calling thread only, what lets root open any folder.
// Capabilities belong to threads, so the rest of the process keeps them; a
// user without them loses nothing.
bool dropOverrides() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
    data[CAP_TO_INDEX(cap)].effective &= ~CAP_TO_MASK(cap);
  return syscall(SYS_capset, &header, data) == 0;
}

// Runs `work` on a thread that permissions hold back; false when the thread
// could not give up its overrides.
bool runHeldBack(const std::function<void()>& work) {
  bool dropped = false;
  std::thread([&] {
    dropped = dropOverrides();
    if (dropped) work();
  }).join();
  return dropped;
}

enum class ListingFails { Never, AtOpening, AtReading };

ListingFails whereListingFails(const fs::path& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return ListingFails::AtOpening;
  errno = 0;
  while (readdir(dir) != nullptr) {
  }
  const int error = errno;
  closedir(dir);
  return error != 0 ? ListingFails::AtReading : ListingFails::Never;
}

}  // namespace

// A Preferences folder that cannot be listed may still hold the family's
// settings: the listing raises, the step logs it, and the run ends in the
// incomplete alert, never in "Settings have been deleted".
TEST(RealFileSystem, AFolderThatCannotBeListedRaises) {
  using Work = std::function<void()>;
  struct Case {
    const char* name;
    ListingFails where;
    int error;
    // Runs the work where the folder cannot be listed so; else says why it cannot here.
    std::function<std::string(const fs::path& folder, const Work&)> runBlocked;
  };
  const Case cases[] = {
      {"it may not be read: it does not open", ListingFails::AtOpening, EACCES,
       [](const fs::path& folder, const Work& work) {
         fs::permissions(folder, fs::perms::none);
         std::string whyNot = "this thread could not give up its overrides";
         runHeldBack([&] {
           whyNot = whereListingFails(folder) == ListingFails::AtOpening
                        ? ""
                        : "the file system here lets a folder that may not be read be opened";
           if (whyNot.empty()) work();
         });
         return whyNot;
       }},
      {"its disk fails: it opens, reading it fails", ListingFails::AtReading, EIO,
       doubles::runOverBadDisk},
  };
  std::string skipped;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    doubles::Harness h;  // deletes for real
    const fs::path preferences = h.tree.at("~/Library/Preferences");
    h.tree.file("~/Library/Preferences/rid.ovazuvivavevav.Lexora.plist");
    h.tree.folder("~/Library/Application Support/Lexora");
    ListingFails where = ListingFails::Never;
    const std::string whyNot = c.runBlocked(preferences, [&] {
      where = whereListingFails(preferences);
      if (where == c.where) h.remover.UninstallOstrel(false, true, true);
    });
    fs::permissions(preferences, fs::perms::owner_all, fs::perm_options::add);
    if (!whyNot.empty()) {
      skipped += std::string(c.name) + " (" + whyNot + "); ";
      continue;
    }
    ASSERT_EQ(where, c.where) << "the folder did not fail as it should: the step's error goes unseen";

    ASSERT_EQ(h.log.lines.size(), 1u);
    EXPECT_THAT(h.log.lines[0], testing::StartsWith("frmMain.UninstallOstrel (4) Error (" +
                                                    std::to_string(c.error) + "): "));
    EXPECT_THAT(h.report.successes, testing::IsEmpty());
    EXPECT_EQ(h.report.alerts.size(), 1u);
    EXPECT_FALSE(h.tree.has("~/Library/Application Support/Lexora")) << "later steps go on";
    EXPECT_TRUE(h.tree.has("~/Library/Preferences/rid.ovazuvivavevav.Lexora.plist"));
  }
  if (!skipped.empty()) GTEST_SKIP() << "no way here to make a folder fail so: " << skipped;
}

namespace {

// Where each standard folder lies, as written on a Mac.
const std::pair<StandardFolder, std::string> kStandardFolders[] = {
    {StandardFolder::Applications, "/Applications"},
    {StandardFolder::SharedApplicationSupport, "/Library/Application Support"},
    {StandardFolder::SharedLibrary, "/Library"},
    {StandardFolder::UserLibrary, "~/Library"},
    {StandardFolder::UserPreferences, "~/Library/Preferences"},
    {StandardFolder::UserApplicationSupport, "~/Library/Application Support"},
};

// Each standard folder is the one under `root` or `home`, when that folder is
// there; without a home the user's folders yield no item.
bool foldersAre(const platform::FileSystem& disk, const fs::path& root,
                const std::optional<fs::path>& home) {
  for (const auto& [which, macPath] : kStandardFolders) {
    const FileItem item = disk.standardFolder(which);
    const bool inHome = macPath[0] == '~';
    if (inHome && !home) {
      if (!item.isAbsent()) return false;
      continue;
    }
    const fs::path expected = (inHome ? *home : root) / macPath.substr(inHome ? 2 : 1);
    if (item.isAbsent() ? fs::is_directory(expected) : item.path() != expected) return false;
  }
  return true;
}

}  // namespace

TEST(RealFileSystem, WithoutAHomeFolderOnlyTheUsersFoldersYieldNoItem) {
  doubles::MacTree tree;
  const platform::RealFileSystem homeless(tree.at("/"), std::nullopt);
  EXPECT_TRUE(foldersAre(homeless, tree.at("/"), std::nullopt));
}

// An empty HOME is an unset one: the home folder comes from the user's account,
// and a user id with no account, as containers run, or an account without a
// home folder, has none, which is no error. A relative HOME is taken from the
// working folder at start-up: the user's items must reach the deletion script
// as absolute paths, or the runner refuses them.
TEST(RealFileSystem, AnUnsetOrEmptyHOMEFallsBackToTheAccount) {
  if (geteuid() != 0) GTEST_SKIP() << "taking on a user id of the test's own needs root";
  std::vector<uid_t> unused;
  for (uid_t uid = 61000; unused.size() < 3; ++uid)
    if (getpwuid(uid) == nullptr) unused.push_back(uid);
  const uid_t withHome = unused[0], withoutHome = unused[1], noAccount = unused[2];
  // The user ids below must reach the home and the working folder.
  const std::optional<fs::path> reachable = doubles::tempParentEveryUserCanEnter();
  if (!reachable) GTEST_SKIP() << "no temporary folder that every user can pass through";
  doubles::MacTree tree(*reachable);
  const fs::path home = tree.at("~/Library").parent_path();
  // The system's accounts and two of the test's own, which the child puts in
  // place of the system's list in a mount namespace of its own.
  const fs::path accounts = tree.base() / "passwd";
  fs::copy_file("/etc/passwd", accounts);
  std::ofstream(accounts, std::ios::app)
      << "lexora-fs-test:x:" << withHome << ':' << withHome << "::" << home.string()
      << ":/bin/false\n"
      << "lexora-fs-test-2:x:" << withoutHome << ':' << withoutHome << ":::/bin/false\n";
  doubles::openToEveryUser(tree.base());

  // The child works in a folder of the test's own, from which this leads home.
  const fs::path workingFolder = tree.base();
  const std::string relativeHome = home.lexically_relative(workingFolder).string();

  struct Case {
    const char* homeVariable;  // nullptr: unset
    uid_t uid;
    std::optional<fs::path> home;  // expected
  };
  const Case cases[] = {{nullptr, withHome, home},
                        {"", withHome, home},
                        {nullptr, noAccount, std::nullopt},
                        {"", noAccount, std::nullopt},
                        {nullptr, withoutHome, std::nullopt},
                        {relativeHome.c_str(), noAccount, workingFolder / relativeHome}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "HOME " << (c.homeVariable ? '"' + std::string(c.homeVariable) + '"' : "unset")
                 << ", user id " << c.uid);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      if (chdir(workingFolder.c_str()) != 0) _exit(5);
      if (c.uid != noAccount &&
          (unshare(CLONE_NEWNS) != 0 ||
           mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
           mount(accounts.c_str(), "/etc/passwd", nullptr, MS_BIND, nullptr) != 0))
        _exit(4);
      if (c.homeVariable != nullptr) {
        setenv("HOME", c.homeVariable, 1);
      } else {
        unsetenv("HOME");
      }
      if (setgid(c.uid) != 0 || setuid(c.uid) != 0) _exit(2);
      try {
        const auto disk = platform::RealFileSystem::forCurrentUser();
        _exit(foldersAre(disk, "/", c.home) ? 0 : 1);
      } catch (...) {
        _exit(3);
      }
    }
    const std::optional<int> status = doubles::reapWithin(child, std::chrono::seconds(5));
    ASSERT_TRUE(status.has_value()) << "the child did not end within 5 s";
    ASSERT_TRUE(WIFEXITED(*status)) << *status;
    if (WEXITSTATUS(*status) == 4) GTEST_SKIP() << "no mount namespace for an account of its own (needs root or CAP_SYS_ADMIN)";
    EXPECT_EQ(WEXITSTATUS(*status), 0)
        << "2: cannot take on the id; 1: wrong folders; 3: raised; 5: no working folder";
  }
}

// A lookup that yields no item must never read as an empty or missing place:
// every use of the absent item raises, and the step that made it logs why.
TEST(RealFileSystem, UsingAnAbsentItemRaises) {
  const FileItem absent;
  const std::pair<const char*, std::function<void()>> uses[] = {
      {"exists", [&] { absent.exists(); }},
      {"name", [&] { absent.name(); }},
      {"nativePath", [&] { absent.nativePath(); }},
      {"child", [&] { absent.child("x"); }},
      {"forEachChild", [&] { absent.forEachChild([](const FileItem&) {}); }},
  };
  for (const auto& [use, run] : uses)
    EXPECT_EQ(errorNumberOf(run), platform::NilObjectError::kNumber) << use;
}
