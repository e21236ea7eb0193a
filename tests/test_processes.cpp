#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "doubles/Bundles.h"
#include "platform/Errors.h"
#include "platform/Processes.h"

namespace fs = std::filesystem;
using doubles::makeBundle;
using doubles::startInBundle;
using platform::ProcessCursor;

namespace {

constexpr const char* kId = "test.lexora.Foo";

// Removed however the test ends, so a failing run leaves nothing behind.
struct TempFolder {
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "lexora-processes-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path path;
};

// ---- bundleIdentifierForExecutable ---------------------------------------

// Flat: raw beside MacOS/ in the bundle folder itself, a lookalike with no Contents/.
enum class Info { Xml, Binary, Missing, Folder, Raw, Flat };

struct BundleCase {
  const char* label;
  const char* bundle;      // made in its own folder; Xml, Binary and Folder give it identifier kId
  Info info;
  const char* raw;         // Info.plist as written, for Raw and Flat
  const char* executable;  // relative to that folder; need not exist
  const char* expected;
};

const BundleCase kBundleCases[] = {
    {"xml plist", "Foo.app", Info::Xml, nullptr, "Foo.app/Contents/MacOS/Foo", kId},
    {"binary plist", "Foo.app", Info::Binary, nullptr, "Foo.app/Contents/MacOS/Foo", kId},
    {"bundle of another kind", "Agent.service", Info::Xml, nullptr, "Agent.service/Contents/MacOS/agent", kId},
    {"hand-written xml, other keys around", "Raw.app", Info::Raw,
     R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
	<key>CFBundleExecutable</key>
	<string>Raw</string>
	<key>CFBundleIdentifier</key>
	<string>test.lexora.Raw</string>
	<key>CFBundleVersion</key>
	<integer>4</integer>
</dict>
</plist>
)",
     "Raw.app/Contents/MacOS/Raw", "test.lexora.Raw"},
    {"in a subfolder of MacOS", "Foo.app", Info::Xml, nullptr, "Foo.app/Contents/MacOS/Helpers/Foo", ""},
    {"beside MacOS", "Foo.app", Info::Xml, nullptr, "Foo.app/Contents/Resources/Foo", ""},
    {"MacOS not inside Contents", "Tool", Info::Flat,
     "<plist><dict><key>CFBundleIdentifier</key><string>x.y</string></dict></plist>", "Tool/MacOS/Tool", ""},
    {"no Info.plist", "Foo.app", Info::Missing, nullptr, "Foo.app/Contents/MacOS/Foo", ""},
    {"Info.plist unreadable (a folder)", "Foo.app", Info::Folder, nullptr, "Foo.app/Contents/MacOS/Foo", ""},
    {"no identifier key", "Foo.app", Info::Raw,
     "<plist><dict><key>CFBundleName</key><string>Foo</string></dict></plist>", "Foo.app/Contents/MacOS/Foo", ""},
    {"identifier not a string", "Foo.app", Info::Raw,
     "<plist><dict><key>CFBundleIdentifier</key><integer>7</integer></dict></plist>", "Foo.app/Contents/MacOS/Foo",
     ""},
    {"identifier only nested", "Foo.app", Info::Raw,
     "<plist><dict><key>Inner</key><dict><key>CFBundleIdentifier</key><string>x.y</string></dict></dict></plist>",
     "Foo.app/Contents/MacOS/Foo", ""},
    {"top level not a dictionary", "Foo.app", Info::Raw,
     "<plist><array><string>CFBundleIdentifier</string><string>x.y</string></array></plist>",
     "Foo.app/Contents/MacOS/Foo", ""},
    {"garbage", "Foo.app", Info::Raw, "this is no property list at all", "Foo.app/Contents/MacOS/Foo", ""},
    {"truncated binary", "Foo.app", Info::Raw, "bplist00\xd1\x01\x02", "Foo.app/Contents/MacOS/Foo", ""},
    {"empty", "Foo.app", Info::Raw, "", "Foo.app/Contents/MacOS/Foo", ""},
};

void makeCase(const fs::path& dir, const BundleCase& c) {
  if (c.info == Info::Xml || c.info == Info::Binary || c.info == Info::Folder) {
    makeBundle(dir, c.bundle, kId, c.info == Info::Binary);
  } else if (c.info == Info::Flat) {
    fs::create_directories(dir / c.bundle / "MacOS");
    std::ofstream(dir / c.bundle / "Info.plist", std::ios::binary) << c.raw;
  } else {
    fs::create_directories(dir / c.bundle / "Contents" / "MacOS");
  }
  const fs::path info = dir / c.bundle / "Contents" / "Info.plist";
  if (c.info == Info::Folder) {
    fs::remove(info);
    fs::create_directory(info);
  }
  if (c.info == Info::Raw) std::ofstream(info, std::ios::binary) << c.raw;
}

TEST(BundleIdentifierForExecutable, ReadsOnlyTheBundleThatHoldsTheExecutable) {
  const TempFolder root;
  for (size_t i = 0; i < std::size(kBundleCases); ++i) {
    const BundleCase& c = kBundleCases[i];
    SCOPED_TRACE(c.label);
    const fs::path dir = root.path / std::to_string(i);
    makeCase(dir, c);
    EXPECT_EQ(platform::bundleIdentifierForExecutable((dir / c.executable).string()), c.expected);
  }
}

// ---- SystemProcessTable: real processes ------------------------------------

class SystemProcessesTest : public ::testing::Test {
 protected:
  void SetUp() override { bundle_ = makeBundle(dir_.path, "Foo.app", kId); }

  void TearDown() override {
    for (pid_t pid : children_) {
      ::kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }

  pid_t start() {
    const pid_t pid = startInBundle(bundle_, "Foo");
    children_.push_back(pid);
    return pid;
  }

  // Waits for a child to end; its wait status.
  int reap(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    children_.erase(std::find(children_.begin(), children_.end(), pid));
    return status;
  }

  static bool running(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == 0;
  }

  // Leaves the cursor on the first process with identifier kId.
  static bool seek(ProcessCursor& cursor) {
    for (bool on = cursor.first(); on; on = cursor.next()) {
      if (cursor.bundleID() == kId) return true;
    }
    return false;
  }

  static int countOurs() {
    auto cursor = platform::SystemProcessTable().open();
    int count = 0;
    for (bool on = cursor->first(); on; on = cursor->next()) count += cursor->bundleID() == kId;
    return count;
  }

  TempFolder dir_;
  fs::path bundle_;
  std::vector<pid_t> children_;
};

TEST_F(SystemProcessesTest, FindsEveryRunningCopyByItsBundleIdentifier) {
  EXPECT_EQ(countOurs(), 0);
  start();
  start();
  EXPECT_EQ(countOurs(), 2);
}

// Started in either order, the lower pid must come first; killing it leaves the other be.
TEST_F(SystemProcessesTest, KillEndsTheLowerPidUnderTheCursorAndNoOther) {
  const pid_t a = start();
  const pid_t b = start();
  auto cursor = platform::SystemProcessTable().open();
  ASSERT_TRUE(seek(*cursor));

  EXPECT_EQ(cursor->kill(), 0);
  const int status = reap(std::min(a, b));
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
  EXPECT_TRUE(running(std::max(a, b)));
  EXPECT_EQ(countOurs(), 1);
}

// An update may replace the file under a running copy; that copy is still ours.
TEST_F(SystemProcessesTest, IdentifiesACopyWhoseExecutableWasDeleted) {
  start();
  fs::remove(bundle_ / "Contents" / "MacOS" / "Foo");
  EXPECT_EQ(countOurs(), 1);
}

TEST_F(SystemProcessesTest, ProcessThatEndedUnderTheCursorHasNoIdentifierAndCannotBeKilled) {
  const pid_t pid = start();
  auto cursor = platform::SystemProcessTable().open();
  ASSERT_TRUE(seek(*cursor));
  ::kill(pid, SIGKILL);
  reap(pid);

  EXPECT_EQ(cursor->bundleID(), "");
  EXPECT_EQ(cursor->kill(), ESRCH);
}

TEST(SystemProcessCursor, RaisesWhenNotOnAProcess) {
  auto cursor = platform::SystemProcessTable().open();
  EXPECT_THROW(cursor->bundleID(), platform::PlatformError);
  EXPECT_THROW(cursor->kill(), platform::PlatformError);

  ASSERT_TRUE(cursor->first());  // this test's own process at least
  while (cursor->next()) {
  }
  EXPECT_FALSE(cursor->next());
  EXPECT_THROW(cursor->bundleID(), platform::PlatformError);
  EXPECT_THROW(cursor->kill(), platform::PlatformError);
}

}  // namespace
