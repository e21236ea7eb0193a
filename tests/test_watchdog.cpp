// The watchdog that every test runs under: a stuck test is ended, with its name,
// together with all that it started; a test that works, however long, is not.
// Each case runs this binary again as a child, with a short idle limit, on one
// of the subjects below, which exist only in such a child.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "doubles/Children.h"
#include "doubles/TempFolder.h"
#include "doubles/Watchdog.h"

extern char** environ;

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

using Clock = std::chrono::steady_clock;

// Set in the child: the subjects are registered, and the folder they write to.
constexpr const char* kSubjectFolderVariable = "LEXORA_WATCHDOG_SUBJECT_FOLDER";
// The idle limit the child runs under; every subject works for several times as long.
constexpr int kSubjectIdleSeconds = 1;
constexpr auto kSubjectWork = std::chrono::milliseconds(3000 * kSubjectIdleSeconds);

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

// A test that waits on a shell which reads a pipe no one writes, and that has
// left a process of its own behind, orphaned, holding this binary's output.
void waitOnAShellThatReads() {
  const fs::path folder = std::getenv(kSubjectFolderVariable);
  int input[2];
  ASSERT_EQ(pipe(input), 0);
  const std::string script = "sh -c 'sleep 100000 & echo $! > \"$0\"' '" +
                             (folder / "orphan").string() + "'; echo $$ > '" +
                             (folder / "shell").string() + "'; read line";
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

struct Subject {
  const char* name;
  std::function<void()> body;
};

const Subject kSubjects[] = {
    {"WaitsOnAShellThatReads", waitOnAShellThatReads},
    {"KeepsComputing", [] { computeFor(kSubjectWork); }},
    {"WaitsOnAChildThatComputes", [] { waitFor(computingChild(kSubjectWork)); }},
    {"WaitsOnChildrenThatComputeInTurn", computeInTurn},
    {"WaitsOnAChildWhoseChildrenComputeInTurn",
     [] {
       const pid_t child = fork();
       if (child == 0) {
         computeInTurn();
         _exit(0);
       }
       waitFor(child);
     }},
};

class SubjectTest : public ::testing::Test {
 public:
  explicit SubjectTest(std::function<void()> body) : body_(std::move(body)) {}
  void TestBody() override { body_(); }

 private:
  std::function<void()> body_;
};

const bool kSubjectsRegistered = [] {
  if (std::getenv(kSubjectFolderVariable) == nullptr) return false;
  for (const Subject& subject : kSubjects) {
    ::testing::RegisterTest("WatchdogSubject", subject.name, nullptr, nullptr, __FILE__, __LINE__,
                            [body = subject.body]() -> ::testing::Test* { return new SubjectTest(body); });
  }
  return true;
}();

struct Outcome {
  std::optional<int> status;  // nothing: still running when the wait gave up
  std::string output;
  bool outputClosed = false;  // nothing held the output open once the child ended
};

// Runs one subject in a child of this binary and reads all it writes. The bound
// only keeps a broken watchdog from hanging this test: a subject works for a few
// seconds and a stuck one is ended a second after it stops.
Outcome runSubject(const std::string& name, const fs::path& folder) {
  constexpr auto kPatience = std::chrono::seconds(60);
  int output[2];
  if (pipe2(output, O_CLOEXEC) != 0) return {};
  const std::string filter = "--gtest_filter=WatchdogSubject." + name;
  const char* argv[] = {"/proc/self/exe", filter.c_str(), nullptr};
  std::vector<std::string> variables{std::string(kSubjectFolderVariable) + "=" + folder.string(),
                                     std::string(doubles::kIdleLimitVariable) + "=" +
                                         std::to_string(kSubjectIdleSeconds)};
  for (char** entry = environ; *entry != nullptr; ++entry) variables.emplace_back(*entry);
  std::vector<char*> envp;
  for (auto& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(output[1]);
  Outcome outcome;
  if (rc != 0) {
    close(output[0]);
    return outcome;
  }
  const auto giveUp = Clock::now() + kPatience;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - Clock::now());
    if (left.count() <= 0) break;
    // A read that came before the output had anything would block past the bound.
    pollfd waiting{output[0], POLLIN, 0};
    const int ready = poll(&waiting, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[4096];
    const ssize_t got = read(output[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    if (got == 0) {
      outcome.outputClosed = true;
      break;
    }
    if (got > 0) outcome.output.append(buffer, static_cast<std::size_t>(got));
  }
  close(output[0]);
  outcome.status = doubles::reapBy(pid, std::max(giveUp, Clock::now() + doubles::kChildPatience));
  return outcome;
}

class Watchdog : public ::testing::Test {
 protected:
  const doubles::TempFolder tmp_{"lexora-watchdog"};
  const fs::path& folder_ = tmp_.path;
};

TEST_F(Watchdog, EndsAStuckTestWithItsNameAndAllItStarted) {
  const Outcome outcome = runSubject("WaitsOnAShellThatReads", folder_);
  ASSERT_TRUE(outcome.status.has_value()) << "the stuck test was not ended:\n" << outcome.output;
  EXPECT_TRUE(WIFEXITED(*outcome.status) && WEXITSTATUS(*outcome.status) == 1) << *outcome.status;
  EXPECT_THAT(outcome.output, HasSubstr("[  FAILED  ] WatchdogSubject.WaitsOnAShellThatReads is stuck"));
  // The orphan held the output: it closes only once that is ended too.
  EXPECT_TRUE(outcome.outputClosed) << "something the stuck test started still holds its output";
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
  const auto watcher = static_cast<pid_t>(gettid());
  const long long before = doubles::workDoneBy(watcher);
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
  EXPECT_LT(doubles::workDoneBy(watcher) - before, ticks / 2);
}

class WatchdogLeavesWorkAlone : public Watchdog, public ::testing::WithParamInterface<const char*> {};

TEST_P(WatchdogLeavesWorkAlone, HoweverLongItTakes) {
  const Outcome outcome = runSubject(GetParam(), folder_);
  ASSERT_TRUE(outcome.status.has_value()) << outcome.output;
  EXPECT_EQ(*outcome.status, 0) << outcome.output;
  EXPECT_THAT(outcome.output, Not(HasSubstr("stuck")));
  EXPECT_THAT(outcome.output, HasSubstr(std::string("[       OK ] WatchdogSubject.") + GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Subjects, WatchdogLeavesWorkAlone,
                         ::testing::Values("KeepsComputing", "WaitsOnAChildThatComputes",
                                           "WaitsOnChildrenThatComputeInTurn",
                                           "WaitsOnAChildWhoseChildrenComputeInTurn"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
