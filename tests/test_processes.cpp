#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "doubles/Bundles.h"
#include "doubles/Children.h"
#include "doubles/FifoWriter.h"
#include "doubles/TempFolder.h"
#include "doubles/Threads.h"
#include "platform/Errors.h"
#include "platform/Processes.h"

extern char** environ;

namespace fs = std::filesystem;
using doubles::awaitBlockedInOpen;
using doubles::blockedInOpen;
using doubles::makeBundle;
using doubles::startFifoWriter;
using doubles::startInBundle;
using doubles::uniqueBundleID;
using platform::ProcessCursor;

namespace {

// Far longer than any of this takes, even on a loaded machine.
constexpr auto kPatience = std::chrono::seconds(20);

// The result of `work`, or nothing when it is still running after kPatience: a read
// that blocks must fail the test, not hang the run. A thread that hangs is left
// behind, so `work` must own all it touches.
template <class Work>
std::optional<std::invoke_result_t<Work>> finishedWithin(Work work) {
  std::packaged_task<std::invoke_result_t<Work>()> task(std::move(work));
  auto result = task.get_future();
  doubles::signalFreeThread(std::move(task)).detach();
  if (result.wait_for(kPatience) != std::future_status::ready) return std::nullopt;
  return result.get();
}

// ---- bundleIdentifierForExecutable ---------------------------------------

// Fixed, as no process is started from these bundles.
constexpr const char* kId = "test.lexora.Foo";

// The most of an Info.plist that is read; one byte more and the file is passed over.
constexpr std::size_t kInfoPlistLimit = std::size_t{1} << 20;

// Flat: raw beside MacOS/ in the bundle folder itself, a lookalike with no Contents/.
// AtLimit, PastLimit: a valid plist with identifier kId, padded to kInfoPlistLimit bytes
// and to one byte more. Huge: a sparse file of a terabyte. Linked: a symlink to a bundle's
// valid Info.plist elsewhere. Unreadable: a link to a regular file whose reads fail.
// Longer: a link to a regular file holding a valid plist with kId that says it is empty.
enum class Info {
  Xml, Binary, Missing, Folder, Raw, Flat, Fifo, DevZero, AtLimit, PastLimit, Huge, Linked, Unreadable, Longer
};

struct BundleCase {
  const char* label;
  const char* bundle;      // made in its own folder; a plist made for it, not given raw, holds kId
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
    {"valid plist just at the size limit", "Foo.app", Info::AtLimit, nullptr, "Foo.app/Contents/MacOS/Foo", kId},
    {"valid plist one byte past the limit", "Foo.app", Info::PastLimit, nullptr, "Foo.app/Contents/MacOS/Foo", ""},
    {"sparse Info.plist of a terabyte", "Foo.app", Info::Huge, nullptr, "Foo.app/Contents/MacOS/Foo", ""},
    {"Info.plist a link to a valid plist", "Foo.app", Info::Linked, nullptr, "Foo.app/Contents/MacOS/Foo", kId},
    {"Info.plist a link to a file that fails to read", "Foo.app", Info::Unreadable, nullptr,
     "Foo.app/Contents/MacOS/Foo", ""},
    {"Info.plist a link to a file longer than its size says", "Foo.app", Info::Longer, nullptr,
     "Foo.app/Contents/MacOS/Foo", kId},
    // Last, as reading these blocks for ever or eats memory until it runs out.
    {"Info.plist a FIFO nobody writes", "Foo.app", Info::Fifo, nullptr, "Foo.app/Contents/MacOS/Foo", ""},
    {"Info.plist a link to an endless device", "Foo.app", Info::DevZero, nullptr, "Foo.app/Contents/MacOS/Foo",
     ""},
};

// An XML plist with identifier kId, exactly `size` bytes long; blank space inside the
// dictionary makes up the length.
std::string paddedPlist(std::size_t size) {
  const std::string head = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n") +
                           "<dict>\n\t<key>CFBundleIdentifier</key>\n\t<string>" + kId + "</string>\n";
  const std::string tail = "</dict>\n</plist>\n";
  return head + std::string(size - head.size() - tail.size(), ' ') + tail;
}

// Runs /bin/sleep under the name `argv0`; returns once its /proc/<pid>/cmdline holds
// that name. The kernel lets posix_spawn return before it has set the new command line.
pid_t startNamed(const std::string& argv0, std::vector<pid_t>& children) {
  const char* argv[] = {argv0.c_str(), "30", nullptr};
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, "/bin/sleep", nullptr, nullptr, const_cast<char**>(argv), environ);
  if (rc != 0) throw std::runtime_error(std::string("/bin/sleep cannot be started: ") + std::strerror(rc));
  children.push_back(pid);
  const std::string cmdline = "/proc/" + std::to_string(pid) + "/cmdline";
  for (int i = 0; i < 1000; ++i) {
    std::string shown;
    std::getline(std::ifstream(cmdline), shown, '\0');
    if (shown == argv0) return pid;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  throw std::runtime_error(cmdline + " never showed the name it was started under");
}

// Any process the case needs goes into `children`.
void makeCase(const fs::path& dir, const BundleCase& c, std::vector<pid_t>& children) {
  const fs::path contents = dir / c.bundle / "Contents";
  const fs::path info = contents / "Info.plist";
  switch (c.info) {
    case Info::Xml:
    case Info::Binary:
      makeBundle(dir, c.bundle, kId, c.info == Info::Binary);
      break;
    case Info::Folder:
      makeBundle(dir, c.bundle, kId);
      fs::remove(info);
      fs::create_directory(info);
      break;
    case Info::Flat:
      fs::create_directories(dir / c.bundle / "MacOS");
      std::ofstream(dir / c.bundle / "Info.plist", std::ios::binary) << c.raw;
      break;
    case Info::Missing:
    case Info::Raw:
    case Info::Fifo:
    case Info::DevZero:
    case Info::AtLimit:
    case Info::PastLimit:
    case Info::Huge:
    case Info::Linked:
    case Info::Unreadable:
    case Info::Longer:
      fs::create_directories(contents / "MacOS");
      break;
  }
  switch (c.info) {
    case Info::Raw:
      std::ofstream(info, std::ios::binary) << c.raw;
      break;
    case Info::Fifo:
      if (mkfifo(info.c_str(), 0600) != 0) throw std::runtime_error(std::strerror(errno));
      break;
    case Info::DevZero:
      fs::create_symlink("/dev/zero", info);
      break;
    case Info::AtLimit:
    case Info::PastLimit:
      std::ofstream(info, std::ios::binary) << paddedPlist(kInfoPlistLimit + (c.info == Info::PastLimit));
      break;
    case Info::Huge:
      std::ofstream(info, std::ios::binary) << paddedPlist(kInfoPlistLimit);
      fs::resize_file(info, std::uintmax_t{1} << 40);
      break;
    case Info::Linked:
      fs::create_symlink(makeBundle(dir / "elsewhere", "Real.app", kId) / "Contents" / "Info.plist", info);
      break;
    case Info::Unreadable:
      // A regular file of the kernel's: the reader's own memory, unmapped at offset 0.
      fs::create_symlink("/proc/self/mem", info);
      break;
    case Info::Longer: {
      // The kernel's files say they are empty, as a file that grows after its size was
      // taken is longer than it said: a process's command line, here a plist.
      const std::string plist =
          std::string("<plist><dict><key>CFBundleIdentifier</key><string>") + kId + "</string></dict></plist>";
      fs::create_symlink("/proc/" + std::to_string(startNamed(plist, children)) + "/cmdline", info);
      break;
    }
    default:
      break;
  }
}

TEST(BundleIdentifierForExecutable, ReadsOnlyTheBundleThatHoldsTheExecutable) {
  const doubles::TempFolder root{"lexora-processes"};
  doubles::ReapedAtEnd children;
  for (size_t i = 0; i < std::size(kBundleCases); ++i) {
    const BundleCase& c = kBundleCases[i];
    SCOPED_TRACE(c.label);
    const fs::path dir = root.path / std::to_string(i);
    makeCase(dir, c, children.pids);
    const std::string executable = (dir / c.executable).string();
    const auto id = finishedWithin([executable] { return platform::bundleIdentifierForExecutable(executable); });
    if (!id) {
      ADD_FAILURE() << "still reading the Info.plist after " << kPatience.count() << " s";
      continue;
    }
    EXPECT_EQ(*id, c.expected);
  }
}

// Another local user can rename over Info.plist while the walk reads it. Here a
// regular plist, a link to a FIFO and the FIFO itself take turns at that name
// while it is read again and again: a writer waits on the FIFO, and any open of
// it for reading would release the writer. The plist, whenever it is the one in
// place, is still read.
TEST(BundleIdentifierForExecutable, NeverOpensAFifoRenamedOverTheInfoPlist) {
  const doubles::TempFolder root{"lexora-processes"};
  const fs::path bundle = makeBundle(root.path, "Foo.app", kId);
  const fs::path info = bundle / "Contents" / "Info.plist";
  const fs::path regular = root.path / "regular.plist", fifo = root.path / "fifo", next = root.path / "next";
  fs::rename(info, regular);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  const pid_t writer = startFifoWriter(fifo);
  ASSERT_GT(writer, 0) << std::strerror(errno);
  const doubles::ReapedAtEnd reap{{writer}};
  ASSERT_TRUE(awaitBlockedInOpen(writer)) << "the writer never blocked in open()";

  std::atomic<bool> stop{false};
  std::thread renamer = doubles::signalFreeThread([&] {
    // Each turn puts a new name of the same three files in place.
    for (unsigned turn = 0; !stop; ++turn) {
      std::error_code ignored;
      switch (turn % 3) {
        case 0: fs::create_hard_link(regular, next, ignored); break;
        case 1: fs::create_symlink(fifo, next, ignored); break;
        case 2: fs::create_hard_link(fifo, next, ignored); break;
      }
      fs::rename(next, info, ignored);
    }
  });
  const std::string executable = (bundle / "Contents" / "MacOS" / "Foo").string();
  int read = 0, other = 0;
  for (int i = 0; i < 20000; ++i) {
    const std::string id = platform::bundleIdentifierForExecutable(executable);
    read += id == kId;
    other += !id.empty() && id != kId;
  }
  stop = true;
  renamer.join();

  int status = 0;
  EXPECT_EQ(waitpid(writer, &status, WNOHANG), 0) << "the FIFO was opened: its writer was released";
  EXPECT_TRUE(blockedInOpen(writer));
  EXPECT_GT(read, 0) << "the plist was never read while it was in place";
  EXPECT_EQ(other, 0);
}

// ---- SystemProcessTable: real processes ------------------------------------

class SystemProcessesTest : public ::testing::Test {
 protected:
  void SetUp() override { bundle_ = makeBundle(dir_.path, "Foo.app", id_); }

  void TearDown() override {
    for (pid_t pid : children_) doubles::killAndReap(pid);
  }

  pid_t start() {
    const pid_t pid = startInBundle(bundle_, "Foo");
    children_.push_back(pid);
    return pid;
  }

  // Waits a while for a child to end; its wait status, or nothing when it still ran
  // (it is killed then).
  std::optional<int> reap(pid_t pid) {
    std::erase(children_, pid);
    return doubles::reapWithin(pid);
  }

  static bool running(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == 0;
  }

  // Leaves the cursor on the first process with this test's identifier.
  bool seek(ProcessCursor& cursor) const {
    for (bool on = cursor.first(); on; on = cursor.next()) {
      if (cursor.bundleID() == id_) return true;
    }
    return false;
  }

  // Walks the whole table, whatever comes before or after the processes it counts.
  static int countWith(const std::string& id) {
    auto cursor = platform::SystemProcessTable().open();
    int count = 0;
    for (bool on = cursor->first(); on; on = cursor->next()) count += cursor->bundleID() == id;
    return count;
  }
  int countOurs() const { return countWith(id_); }

  const std::string id_ = uniqueBundleID();
  doubles::TempFolder dir_{"lexora-processes"};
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
  const auto status = reap(std::min(a, b));
  ASSERT_TRUE(status) << "the lower pid was still running";
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL) << "status " << *status;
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
  ASSERT_TRUE(reap(pid)) << "SIGKILL did not end the child";

  EXPECT_EQ(cursor->bundleID(), "");
  EXPECT_EQ(cursor->kill(), ESRCH);
}

TEST_F(SystemProcessesTest, WalkGoesPastABundleWhoseInfoPlistIsAFifo) {
  const fs::path stuck = dir_.path / "Stuck.app";
  fs::create_directories(stuck / "Contents" / "MacOS");
  ASSERT_EQ(mkfifo((stuck / "Contents" / "Info.plist").c_str(), 0600), 0) << std::strerror(errno);
  children_.push_back(startInBundle(stuck, "Stuck"));
  start();

  const auto found = finishedWithin([id = id_] { return countWith(id); });
  ASSERT_TRUE(found) << "the process walk is still going after " << kPatience.count()
                     << " s: it hangs on the bundle whose Info.plist is a FIFO";
  EXPECT_EQ(*found, 1);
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

  // Walked to its end, it starts over from the first process.
  ASSERT_TRUE(cursor->first());
  EXPECT_NO_THROW(cursor->bundleID());
}

}  // namespace
