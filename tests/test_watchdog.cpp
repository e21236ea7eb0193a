// The watchdog that every test runs under: a stuck test is ended, with its name,
// together with all that it started; a test that works, however long, is not.
// Each case runs this binary again as a child, with a short idle limit, on one
// of the subjects below, which exist only in such a child.

#include <gmock/gmock.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "doubles/ChildRun.h"
#include "doubles/Children.h"
#include "doubles/TempFolder.h"
#include "doubles/Watchdog.h"

extern char** environ;

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

using Clock = std::chrono::steady_clock;

// The idle limit the child runs under; every subject works for several times as long.
constexpr int kSubjectIdleSeconds = 1;
constexpr auto kSubjectWork = std::chrono::milliseconds(3000 * kSubjectIdleSeconds);
// The watchdog looks ten times in each idle limit, so it ends a stuck subject
// just past one limit; the rest is room for a loaded machine. One that let a
// stuck test run on to the default limit takes several times as long, and one
// that took a count standing still for work never ends it.
constexpr auto kStuckEndedWithin = std::chrono::seconds(6 * kSubjectIdleSeconds);

void computeFor(Clock::duration how_long) {
  // Reading the clock is work enough, and cannot be optimised away.
  const auto until = Clock::now() + how_long;
  while (Clock::now() < until) {
  }
}

// A child of this process that computes for `how_long`, then ends.
pid_t computingChild(Clock::duration how_long) {
  const pid_t pid = fork();
  if (pid == 0) {
    computeFor(how_long);
    _exit(0);
  }
  return pid;
}

void waitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// Children that compute one after another, each reaped before the next starts.
// The first works longest: the later ones' work shows only once they are reaped
// and their time is added to what went before.
void computeInTurn() {
  const auto until = Clock::now() + kSubjectWork;
  waitFor(computingChild(kSubjectWork / 6));
  while (Clock::now() < until) waitFor(computingChild(kSubjectWork / 60));
}

// What the stuck subject writes once it waits for good: from here on, nothing
// it started has anything to do.
constexpr const char* kStuckFromHere = "[ subject ] waits for input from here on";

// A test that waits on a shell which reads a pipe no one writes, and that has
// left a process of its own behind, orphaned, holding this binary's output.
void waitOnAShellThatReads() {
  const fs::path folder = doubles::subjectFolder();
  int input[2];
  ASSERT_EQ(pipe(input), 0);
  const std::string script = "sh -c 'sleep 100000 & echo $! > \"$0\"' '" +
                             (folder / "orphan").string() + "'; echo $$ > '" +
                             (folder / "shell").string() + "'; echo '" + kStuckFromHere +
                             "'; read line";
  const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  pid_t shell = 0;
  ASSERT_EQ(posix_spawn(&shell, "/bin/sh", &actions, nullptr, const_cast<char**>(argv), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  waitFor(shell);  // never returns: the write end stays open here
  ADD_FAILURE() << "the shell ended";
}

// Runs `work` in a child of this process, and waits for it.
void inAChild(const std::function<void()>& work) {
  const pid_t child = fork();
  if (child == 0) {
    work();
    _exit(0);
  }
  waitFor(child);
}

constexpr const char* kSuite = "WatchdogSubject";

const doubles::Subject kSubjects[] = {
    {"WaitsOnAShellThatReads", waitOnAShellThatReads},
    {"KeepsComputing", [] { computeFor(kSubjectWork); }},
    {"WaitsOnAChildThatComputes", [] { waitFor(computingChild(kSubjectWork)); }},
    {"WaitsOnChildrenThatComputeInTurn", computeInTurn},
    {"WaitsOnAChildWhoseChildrenComputeInTurn", [] { inAChild(computeInTurn); }},
    // The child's own count stands still until it reaps: only its child's shows work.
    {"WaitsOnAChildThatWaitsOnAChildThatComputes",
     [] { inAChild([] { waitFor(computingChild(kSubjectWork)); }); }},
};

const bool kSubjectsRegistered = doubles::registerSubjects(kSuite, kSubjects);

doubles::ChildRun runSubject(const std::string& name, const fs::path& folder) {
  return doubles::runSubject(kSuite, name, folder,
                             {std::string(doubles::kIdleLimitVariable) + "=" +
                              std::to_string(kSubjectIdleSeconds)});
}

class Watchdog : public ::testing::Test {
 protected:
  const doubles::TempFolder tmp_{"lexora-watchdog"};
  const fs::path& folder_ = tmp_.path;
};

TEST_F(Watchdog, EndsAStuckTestWithItsNameAndAllItStarted) {
  const doubles::ChildRun outcome = runSubject("WaitsOnAShellThatReads", folder_);
  ASSERT_TRUE(outcome.status.has_value()) << "the stuck test was not ended:\n" << outcome.output;
  EXPECT_TRUE(WIFEXITED(*outcome.status) && WEXITSTATUS(*outcome.status) == 1) << *outcome.status;
  EXPECT_THAT(outcome.output, HasSubstr("[  FAILED  ] WatchdogSubject.WaitsOnAShellThatReads is stuck"));
  // The orphan held the output: it closes only once that is ended too.
  EXPECT_TRUE(outcome.outputClosed) << "something the stuck test started still holds its output";
  // Counted from the moment it was stuck, however long a loaded machine took to get it there.
  const auto stuck = outcome.whenWritten(kStuckFromHere);
  ASSERT_TRUE(stuck.has_value()) << "the subject never got to wait:\n" << outcome.output;
  if (outcome.outputClosed) {
    EXPECT_LT(outcome.closedAt - *stuck, kStuckEndedWithin)
        << "ended "
        << std::chrono::duration_cast<std::chrono::milliseconds>(outcome.closedAt - *stuck).count()
        << " ms after it got stuck, with an idle limit of " << kSubjectIdleSeconds << " s";
  }
  for (const char* started : {"shell", "orphan"}) {
    pid_t pid = 0;
    std::ifstream(folder_ / started) >> pid;
    ASSERT_GT(pid, 0) << "the subject did not start its " << started;
    // Ended, it may be left to this process to reap, as the orphans' reaper.
    const auto giveUp = Clock::now() + std::chrono::seconds(30);
    while (!doubles::hasEnded(pid) && Clock::now() < giveUp)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(doubles::hasEnded(pid)) << "the " << started << " is still running";
    doubles::killAndReap(pid);
  }
}

// The watcher walks the process table at every check, and on a machine with
// many processes that is work of its own: counted, no test would ever be stuck.
TEST(WatchdogCount, LeavesOutTheWatchersOwnWork) {
  const long long before = doubles::workDoneButByThisThread();
  // Half a second of this thread's own CPU time, however long a busy machine
  // takes to give it.
  constexpr long long kWorkNanoseconds = 500'000'000;
  const auto cpuTime = [] {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
  };
  const long long start = cpuTime();
  while (cpuTime() - start < kWorkNanoseconds) {
  }
  const long long ticks = kWorkNanoseconds * sysconf(_SC_CLK_TCK) / 1'000'000'000LL;
  EXPECT_LT(doubles::workDoneButByThisThread() - before, ticks / 2);
}

class WatchdogLeavesWorkAlone : public Watchdog, public ::testing::WithParamInterface<const char*> {};

TEST_P(WatchdogLeavesWorkAlone, HoweverLongItTakes) {
  const doubles::ChildRun outcome = runSubject(GetParam(), folder_);
  ASSERT_TRUE(outcome.status.has_value()) << outcome.output;
  EXPECT_EQ(*outcome.status, 0) << outcome.output;
  EXPECT_THAT(outcome.output, Not(HasSubstr("stuck")));
  EXPECT_THAT(outcome.output, HasSubstr(std::string("[       OK ] WatchdogSubject.") + GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Subjects, WatchdogLeavesWorkAlone,
                         ::testing::Values("KeepsComputing", "WaitsOnAChildThatComputes",
                                           "WaitsOnChildrenThatComputeInTurn",
                                           "WaitsOnAChildWhoseChildrenComputeInTurn",
                                           "WaitsOnAChildThatWaitsOnAChildThatComputes"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
