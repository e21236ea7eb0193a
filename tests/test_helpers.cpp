// The test helpers whose failure would let a test pass without checking, or
// leave behind what the next run trips over, held as firmly as the program.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "doubles/BadDisk.h"
#include "doubles/ChildRun.h"
#include "doubles/Children.h"
#include "doubles/FifoWriter.h"
#include "doubles/InterruptingSignal.h"
#include "doubles/MacTree.h"
#include "doubles/TempFolder.h"
#include "doubles/Watchdog.h"
#include "doubles/WorkingFolder.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

using Clock = std::chrono::steady_clock;

// ---- TempFolder: gone once its test ends, however it ends ------------------

constexpr const char* kTempFolderSuite = "TempFolderSubject";
constexpr const char* kFolderIs = "[ subject ] its temporary folder: ";

// A temporary folder with something in it, named in the output.
void withAFullTempFolder(const std::function<void(const fs::path&)>& end) {
  const doubles::TempFolder tmp{"lexora-temp-subject"};
  fs::create_directories(tmp.path / "a" / "b");
  std::ofstream(tmp.path / "a" / "b" / "file") << "x";
  std::cout << kFolderIs << tmp.path.string() << std::endl;
  end(tmp.path);
}

// Blocks on a pipe that no one writes, until the watchdog ends it.
void waitForGood() {
  int never[2];
  if (pipe(never) != 0) return;
  char byte;
  while (read(never[0], &byte, 1) < 0 && errno == EINTR) {
  }
}

const doubles::Subject kTempFolderSubjects[] = {
    {"Passes", [] { withAFullTempFolder([](const fs::path& folder) {
       EXPECT_TRUE(fs::exists(folder / "a" / "b" / "file"));
     }); }},
    {"FailsAnExpectation", [] { withAFullTempFolder([](const fs::path&) {
       EXPECT_TRUE(false) << "as it should";
     }); }},
    {"FailsAnAssertion", [] { withAFullTempFolder([](const fs::path&) {
       ASSERT_TRUE(false) << "as it should";
       std::cout << "went on past a failed assertion" << std::endl;
     }); }},
    {"Throws", [] { withAFullTempFolder([](const fs::path&) {
       throw std::runtime_error("as it should");
     }); }},
    {"IsSkipped", [] { withAFullTempFolder([](const fs::path&) {
       GTEST_SKIP() << "as it should";
     }); }},
    {"IsEndedAsStuck", [] { withAFullTempFolder([](const fs::path&) { waitForGood(); }); }},
};

const bool kTempFolderSubjectsRegistered =
    doubles::registerSubjects(kTempFolderSuite, kTempFolderSubjects);

TEST(TempFolder, IsGoneOnceItsTestEndsHoweverItEnds) {
  struct Case {
    const char* subject;
    const char* endedSo;  // what the child's output says of how the subject ended
  };
  const Case cases[] = {
      {"Passes", "[       OK ] TempFolderSubject.Passes"},
      {"FailsAnExpectation", "[  FAILED  ] TempFolderSubject.FailsAnExpectation ("},
      {"FailsAnAssertion", "[  FAILED  ] TempFolderSubject.FailsAnAssertion ("},
      {"Throws", "[  FAILED  ] TempFolderSubject.Throws ("},
      {"IsSkipped", "[  SKIPPED ] TempFolderSubject.IsSkipped ("},
      {"IsEndedAsStuck", "[  FAILED  ] TempFolderSubject.IsEndedAsStuck is stuck"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subject);
    // The subjects write in folders of their own alone. A short idle limit, for
    // the one that is ended as stuck.
    const doubles::ChildRun run = doubles::runSubject(
        kTempFolderSuite, c.subject, {}, {std::string(doubles::kIdleLimitVariable) + "=1"});
    ASSERT_TRUE(run.status.has_value()) << "the subject did not end:\n" << run.output;
    EXPECT_THAT(run.output, HasSubstr(c.endedSo));
    EXPECT_THAT(run.output, ::testing::Not(HasSubstr("went on past")));
    const std::size_t at = run.output.find(kFolderIs);
    ASSERT_NE(at, std::string::npos) << "the subject named no folder:\n" << run.output;
    const std::size_t from = at + std::strlen(kFolderIs);
    const fs::path folder = run.output.substr(from, run.output.find('\n', from) - from);
    ASSERT_EQ(folder.parent_path(), fs::canonical(fs::temp_directory_path())) << run.output;
    std::error_code ignored;
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder, ignored))) << folder << " is still there";
    fs::remove_all(folder, ignored);  // so that a failure here leaves nothing behind either
  }
}

// ---- A temporary folder every user can enter --------------------------------

// A test that acts as another user id lays out what that id must reach under
// this folder. Passing through a folder needs its search bit, not its read bit:
// a folder others may list but not pass would lock that id out, and one they
// may pass but not list serves. Modes alone decide, as root ignores them.
TEST(TempParentEveryUserCanEnter, TakesAFolderOthersCanPassThroughAllTheWayDown) {
  // The test's folders hang under one every user can pass through, or none could be.
  const std::optional<fs::path> open = doubles::tempParentEveryUserCanEnter();
  if (!open) GTEST_SKIP() << "no temporary folder here that every user can pass through";
  const doubles::TempFolder tmp{"lexora-enter", *open};
  fs::permissions(tmp.path, static_cast<fs::perms>(0755));
  struct Case {
    const char* name;
    int onTheWay;   // the mode of the folder that holds the candidate
    int candidate;  // the candidate's own
    bool taken;
  };
  const Case cases[] = {
      {"others may pass, not read", 0755, 0711, true},
      {"others may read, not pass", 0755, 0744, false},
      {"on the way, others may pass, not read", 0711, 0755, true},
      {"on the way, others may read, not pass", 0744, 0755, false},
      {"sticky and open to all, as /tmp is", 0755, 01777, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path onTheWay = tmp.path / std::to_string(n++);
    const fs::path candidate = onTheWay / "candidate";
    fs::create_directories(candidate);
    fs::permissions(candidate, static_cast<fs::perms>(c.candidate));
    fs::permissions(onTheWay, static_cast<fs::perms>(c.onTheWay));
    const std::optional<fs::path> taken = doubles::tempParentEveryUserCanEnter({candidate});
    EXPECT_EQ(taken, c.taken ? std::optional(candidate) : std::nullopt);
  }
}

// ---- BadDisk: only a machine that refuses the mount skips -------------------

// A test over the bad disk that skipped whenever the mount failed would stay
// green, checking nothing, on a fault in the mount itself.
TEST(BadDisk, AMountThatFailsForAnotherReasonFailsTheTest) {
  const doubles::TempFolder tmp{"lexora-bad-disk"};
  fs::create_directory(tmp.path / "folder");
  if (const std::string whyNot = doubles::runOverBadDisk(tmp.path / "folder", [] {}); !whyNot.empty())
    GTEST_SKIP() << whyNot;
  // The disk's root is a folder, and a folder cannot be mounted on a file.
  const fs::path file = tmp.path / "file";
  std::ofstream(file) << "x";
  std::string whyNot;
  bool ran = false;
  EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(whyNot = doubles::runOverBadDisk(file, [&] { ran = true; }),
                                         std::strerror(ENOTDIR));
  EXPECT_THAT(whyNot, HasSubstr(std::strerror(ENOTDIR)));
  EXPECT_FALSE(ran);
}

// ---- Children: a bounded reap gives up at its bound -------------------------

// A child that never ends of itself, nor outlives this binary.
pid_t childThatNeverEnds() {
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(1);
    for (;;) pause();
  }
  return pid;
}

// Neither running nor dead and waiting to be reaped: no child of this process at all.
bool goneForGood(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == -1 && errno == ECHILD;
}

// A test that waits for its child with a bound learns of a fault that leaves
// the child running only when the wait gives up; one that never did would wait
// out the child, which a fault may leave waiting for ever.
TEST(Children, ABoundedReapGivesUpAtItsBoundAndLeavesNothingBehind) {
  constexpr auto kBound = std::chrono::milliseconds(300);
  const pid_t child = childThatNeverEnds();
  ASSERT_GT(child, 0) << std::strerror(errno);
  const auto by = Clock::now() + kBound;
  auto reaping = std::async(std::launch::async, [&] {
    const std::optional<int> status = doubles::reapBy(child, by);
    return std::pair(status, Clock::now());
  });
  // Far past the bound and the reaping of a killed child, however loaded the machine.
  if (reaping.wait_for(kBound + 10 * doubles::kChildPatience) != std::future_status::ready) {
    ADD_FAILURE() << "the reap did not give up at its bound";
    kill(child, SIGKILL);  // lets it end
  }
  const auto [status, returned] = reaping.get();
  EXPECT_FALSE(status.has_value()) << "a child that never ends was reported ended: " << *status;
  EXPECT_GE(returned, by) << "it gave up before its bound";
  EXPECT_TRUE(goneForGood(child)) << "the child was left running, or unreaped";
}

TEST(Children, KillAndReapLeavesNothingBehind) {
  const pid_t child = childThatNeverEnds();
  ASSERT_GT(child, 0) << std::strerror(errno);
  doubles::killAndReap(child);
  EXPECT_TRUE(goneForGood(child)) << "the child was left running, or unreaped";
}

// ---- What the tests of waits and of the working folder stand on ------------

// A signal that never interrupts would let every test of an interrupted wait
// pass, with or without the retry it means to check: as it would with a
// handler installed to restart what it lands in.
TEST(InterruptingSignal, InterruptsAWaitOfThisProcess) {
  const doubles::InterruptingSignal interrupting;
  // Signals until it is ended, for ten seconds at least: only a wait that is
  // never interrupted sees it end.
  const std::string script = std::string("i=0; while [ $i -lt 500 ]; do ") + doubles::kSignalParent +
                             "; sleep 0.02; i=$((i + 1)); done";
  const pid_t shell = fork();
  if (shell == 0) {
    execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(shell, 0) << std::strerror(errno);
  const doubles::ReapedAtEnd reap{{shell}};
  int status = 0;
  const pid_t waited = waitpid(shell, &status, 0);
  const int error = errno;
  EXPECT_EQ(waited, -1) << "the wait went on until the shell ended, with status " << status;
  EXPECT_EQ(error, EINTR) << std::strerror(error);
}

// Tests of the FIFO traps tell a writer waiting in open() from one that was
// released: a helper that saw every process as waiting there would let a trap
// that was sprung pass for one untouched.
TEST(FifoWriter, WaitsInOpenUntilTheFifoIsOpenedForReading) {
  const doubles::TempFolder tmp{"lexora-fifo-writer"};
  const fs::path fifo = tmp.path / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  const pid_t writer = doubles::startFifoWriter(fifo);
  ASSERT_GT(writer, 0) << std::strerror(errno);
  const doubles::ReapedAtEnd reap{{writer}};
  EXPECT_FALSE(doubles::blockedInOpen(getpid())) << "this process, reading /proc, reads as waiting in open()";
  ASSERT_TRUE(doubles::awaitBlockedInOpen(writer)) << "the writer never blocked in open()";

  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0) << std::strerror(errno);
  const std::optional<int> status = doubles::reapWithin(writer, std::chrono::seconds(20));
  close(reader);
  ASSERT_TRUE(status.has_value()) << "the writer still waited once the FIFO was opened for reading";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

// The tests of what a shell finds in its working folder, or writes there, look
// in the folder they chose: one that was never entered would let them look in
// the wrong place and find nothing amiss.
TEST(WorkingFolder, WorksThereWhileAliveThenGoesBack) {
  const doubles::TempFolder tmp{"lexora-working-folder"};
  const fs::path before = fs::current_path();
  {
    const doubles::WorkingFolder working(tmp.path / "made" / "here");
    std::ofstream("written") << "x";
    EXPECT_TRUE(fs::exists(tmp.path / "made" / "here" / "written"));
  }
  EXPECT_EQ(fs::current_path(), before);
}

// The deletion tests read "gone" from the Mac tree: a link left behind whose
// target went with it must still read as there, or deleting the target alone
// would pass for deleting both.
TEST(MacTree, ALinkIsThereWhereverItPoints) {
  const doubles::MacTree tree;
  tree.link("~/Library/left behind", tree.at("/gone"));
  EXPECT_TRUE(tree.has("~/Library/left behind"));
  EXPECT_FALSE(tree.has("/gone"));
}

}  // namespace
