// Ending a product's process: the first running process with the identifier goes.

#include <gmock/gmock.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "doubles/Bundles.h"
#include "doubles/Children.h"
#include "doubles/FifoWriter.h"
#include "doubles/Harness.h"
#include "doubles/LeaseHolder.h"
#include "platform/Processes.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

std::string swapCase(std::string text) {
  for (char& c : text) {
    const auto u = static_cast<unsigned char>(c);
    c = static_cast<char>(std::isupper(u) ? std::tolower(u) : std::toupper(u));
  }
  return text;
}

class KillProcessWithID : public ::testing::Test {
 protected:
  void TearDown() override {
    for (pid_t pid : children_) doubles::killAndReap(pid);
  }
  pid_t start(const std::string& identifier, const std::string& bundleName) {
    return startIn(doubles::makeBundle(h_.tree.base(), bundleName, identifier));
  }
  pid_t startIn(const std::filesystem::path& bundle) {
    const pid_t pid = doubles::startInBundle(bundle, "Foo");
    children_.push_back(pid);
    return pid;
  }
  // Waits for the child until `by`; true when SIGKILL ended it. One still running
  // then was left running: it fails the test, and is killed.
  bool endedBySigkill(pid_t pid, doubles::ChildClock::time_point by) {
    const auto status = doubles::reapBy(pid, by);
    std::erase(children_, pid);
    if (!status) {
      ADD_FAILURE() << "process " << pid << " was still running, or was no child of this test";
      return false;
    }
    return WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL;
  }
  bool endedBySigkill(pid_t pid) { return endedBySigkill(pid, doubles::ChildClock::now() + doubles::kChildPatience); }
  bool stillRunning(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == 0;
  }

  // A process blocked opening `fifo` for writing, or -1 when it never got there.
  pid_t startWriterBlockedOn(const std::filesystem::path& fifo) {
    const pid_t pid = doubles::startFifoWriter(fifo);
    if (pid < 0) return -1;
    children_.push_back(pid);
    return doubles::awaitBlockedInOpen(pid) ? pid : -1;
  }

  // Anything else would let this test end another's processes, or another end this one's.
  const std::string id_ = doubles::uniqueBundleID();
  doubles::Harness h_;
  platform::SystemProcessTable processes_;
  removal::Remover remover_{{h_.files, processes_, h_.shell, h_.fakeScripts, h_.log}, h_.report, {}};
  std::vector<pid_t> children_;
};

}  // namespace

TEST_F(KillProcessWithID, EndsOnlyTheLowerPidOfTwoAndIgnoresCase) {
  pid_t a = start(id_, "Foo.app");
  pid_t b = start(id_, "Foo.app");
  const pid_t lower = std::min(a, b), higher = std::max(a, b);
  const std::string asked = swapCase(id_);
  ASSERT_NE(asked, id_);

  remover_.KillProcessWithID(asked);

  EXPECT_TRUE(endedBySigkill(lower));
  EXPECT_TRUE(stillRunning(higher));
  EXPECT_THAT(h_.log.lines, IsEmpty());
}

TEST_F(KillProcessWithID, LeavesEverythingRunningWhenNoProcessMatches) {
  pid_t a = start(id_, "Foo.service");
  remover_.KillProcessWithID(id_.substr(0, id_.size() - 1));
  remover_.KillProcessWithID(id_ + ".");
  EXPECT_TRUE(stillRunning(a));
  EXPECT_THAT(h_.log.lines, IsEmpty());
}

// Whoever runs the walk, root included, must never open what a bundle's
// Info.plist names unless it is a regular file: here a FIFO, whose writer an
// open would release. The matching process after it still goes.
TEST_F(KillProcessWithID, NeverOpensAFifoInfoPlistAndEndsTheProcessAfterIt) {
  const auto trap = h_.tree.base() / "Trap.app";
  std::filesystem::create_directories(trap / "Contents" / "MacOS");
  const auto fifo = trap / "Contents" / "Info.plist";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  const pid_t writer = startWriterBlockedOn(fifo);
  ASSERT_NE(writer, -1) << "the writer never blocked in open()";
  // Started first, so the walk, in pid order, meets the trap before the target.
  const pid_t trapped = startIn(trap);
  const pid_t target = start(id_, "Foo.app");
  ASSERT_LT(trapped, target);

  remover_.KillProcessWithID(id_);

  EXPECT_TRUE(endedBySigkill(target));
  EXPECT_TRUE(stillRunning(trapped));
  EXPECT_TRUE(stillRunning(writer) && doubles::blockedInOpen(writer)) << "the walk opened the FIFO";
  EXPECT_THAT(h_.log.lines, IsEmpty());
}

// Any local user may hold a write lease on an Info.plist of their own. An open
// that waited for the lease to break would stall the walk the kernel's
// lease-break time (45 s unless set otherwise) for each such process. Not
// waiting, the walk cannot read that process's identifier, so it is not known to
// be the product's and is left running, though its bundle claims the very
// identifier asked for. The matching process after it still goes.
TEST_F(KillProcessWithID, PassesALeasedInfoPlistWithoutWaitingAndEndsTheProcessAfterIt) {
  const auto breakTime = doubles::leaseBreakTime();
  ASSERT_TRUE(breakTime) << "/proc/sys/fs/lease-break-time cannot be read";
  if (*breakTime < std::chrono::seconds(20)) {
    GTEST_SKIP() << "the lease-break time is " << breakTime->count()
                 << " s: a walk that waited so little cannot be told from one on a busy machine";
  }
  const auto leasedBundle = doubles::makeBundle(h_.tree.base(), "Leased.app", id_);
  const auto holder = doubles::startLeaseHolder(leasedBundle / "Contents" / "Info.plist");
  if (holder.pid > 0) children_.push_back(holder.pid);
  ASSERT_GT(holder.pid, 0) << "no lease holder could be started: " << std::strerror(holder.error);
  if (holder.error == EACCES || holder.error == EPERM || holder.error == EINVAL) {
    GTEST_SKIP() << "no write lease can be taken on a file here: " << std::strerror(holder.error);
  }
  ASSERT_EQ(holder.error, 0) << "the lease was refused: " << std::strerror(holder.error);
  ASSERT_EQ(holder.lease, F_WRLCK) << "the holder holds no write lease";
  // Started first, so the walk, in pid order, meets it before the target.
  const pid_t leased = startIn(leasedBundle);
  const pid_t target = start(id_, "Foo.app");
  ASSERT_LT(leased, target);

  const auto began = std::chrono::steady_clock::now();
  remover_.KillProcessWithID(id_);
  const auto took = std::chrono::steady_clock::now() - began;

  // A walk that waited took nearly the whole break time: short of it by a clock
  // tick, or by what another walk on the machine had already begun of the break.
  EXPECT_LT(took, *breakTime / 2) << "the walk waited for the lease on the Info.plist to break";
  EXPECT_TRUE(endedBySigkill(target));
  EXPECT_TRUE(stillRunning(leased)) << "the walk read the leased Info.plist";
  EXPECT_TRUE(stillRunning(holder.pid)) << "the lease holder ended, and its lease with it";
  EXPECT_THAT(h_.log.lines, IsEmpty());
}

// An update replaces an application's executable while the application runs.
// The process still belongs to its bundle, and goes.
TEST_F(KillProcessWithID, EndsAProductWhoseExecutableWasRemovedOrReplaced) {
  for (const bool replaced : {false, true}) {
    SCOPED_TRACE(replaced ? "replaced" : "removed");
    const std::string id = doubles::uniqueBundleID();
    const std::string bundleName = replaced ? "Replaced.app" : "Removed.app";
    const pid_t pid = start(id, bundleName);
    const std::filesystem::path exe = h_.tree.base() / bundleName / "Contents" / "MacOS" / "Foo";
    if (replaced) {
      const auto update = exe.parent_path() / "Foo.new";
      std::filesystem::copy_file("/bin/sleep", update);
      std::filesystem::rename(update, exe);
    } else {
      std::filesystem::remove(exe);
    }
    char link[4096] = {};
    const std::string proc = "/proc/" + std::to_string(pid) + "/exe";
    ASSERT_GT(readlink(proc.c_str(), link, sizeof link - 1), 0) << std::strerror(errno);
    ASSERT_THAT(std::string(link), testing::EndsWith(" (deleted)"));

    remover_.KillProcessWithID(id);

    EXPECT_TRUE(endedBySigkill(pid));
  }
  EXPECT_THAT(h_.log.lines, IsEmpty());
}

// `folder` with folders added below it, none with a name over 200 bytes, until
// its path is `length` bytes long.
std::filesystem::path deepen(std::filesystem::path folder, std::size_t length) {
  while (folder.native().size() < length) {
    const std::size_t room = length - folder.native().size() - 1;  // after the '/'
    std::size_t name = std::min<std::size_t>(room, 200);
    if (room - name == 1) --name;  // else the next name would be empty
    folder /= std::string(name, 'd');
  }
  return folder;
}

// A product may run from folders nested however deep. Its executable's path is
// read whole at every length around the first read's room, up to the longest
// path a program can be started from.
TEST_F(KillProcessWithID, EndsAProductRunningFromADeepFolder) {
  constexpr std::size_t first = platform::kExecutablePathFirstRead;
  const std::string tail = "/Deep.app/Contents/MacOS/Foo";
  const auto base = std::filesystem::canonical(h_.tree.base());
  std::vector<std::pair<std::size_t, pid_t>> started;
  for (const std::size_t length : {first - 1, first, first + 1, 2 * first + 1, std::size_t{PATH_MAX - 1}}) {
    SCOPED_TRACE(length);
    const std::string id = doubles::uniqueBundleID();
    const auto folder = deepen(base / std::to_string(length), length - tail.size());
    std::filesystem::create_directories(folder);
    // Made apart and moved in: the Info.plist's own path may run past the longest.
    std::filesystem::rename(doubles::makeBundle(base / "made" / std::to_string(length), "Deep.app", id),
                            folder / "Deep.app");
    const pid_t pid = startIn(folder / "Deep.app");

    std::string link(PATH_MAX + 1, '\0');
    const std::string proc = "/proc/" + std::to_string(pid) + "/exe";
    ASSERT_EQ(readlink(proc.c_str(), link.data(), link.size()), static_cast<ssize_t>(length)) << std::strerror(errno);
    started.emplace_back(length, pid);
    remover_.KillProcessWithID(id);
  }
  const auto by = doubles::ChildClock::now() + doubles::kChildPatience;
  for (const auto& [length, pid] : started) EXPECT_TRUE(endedBySigkill(pid, by)) << length << " bytes";
  EXPECT_THAT(h_.log.lines, IsEmpty());
}

TEST(KillProcessWithIDFaults, AFailingWalkIsLoggedOnceAndStopsThere) {
  doubles::Harness h;
  h.processes.processes = {{"a"}, {"b"}, {"target"}};
  h.processes.failAt = 1;
  h.remover.KillProcessWithID("target");
  EXPECT_FALSE(h.processes.processes[2].killed);
  EXPECT_THAT(h.log.lines, ElementsAre("frmMain.KillProcessWithID Error (5): process vanished"));
}
