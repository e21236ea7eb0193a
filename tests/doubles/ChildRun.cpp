/*
 * Subjects are tests that exist only in a child run of this same binary. registerSubjects adds
 * them to gtest only when kSubjectFolderVariable is set. runSubject starts the binary again with
 * that variable and a filter naming one subject. It reads the child's standard output and error
 * through one pipe, noting when each chunk arrived and how long the output had grown by then, and
 * afterwards reaps the child within a bound. whenWritten uses those notes to say when a piece of
 * text was complete.
 */
#include "doubles/ChildRun.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "doubles/Children.h"

extern char** environ;

namespace fs = std::filesystem;

namespace doubles {
namespace {

using Clock = ChildRun::Clock;

// Set in the child: the subjects are registered, and the folder they write to.
constexpr const char* kSubjectFolderVariable = "LEXORA_SUBJECT_FOLDER";

// Wraps a plain function body as a gtest Test, so the factory given to RegisterTest can make a
// fresh one each time the subject runs.
class SubjectTest : public ::testing::Test {
 public:
  explicit SubjectTest(std::function<void()> body) : body_(std::move(body)) {}
  void TestBody() override { body_(); }

 private:
  std::function<void()> body_;
};

}  // namespace

bool registerSubjects(const char* suite, std::span<const Subject> subjects) {
  // In the parent run the variable is unset, so the subjects are never registered there and do not
  // run as ordinary tests.
  if (std::getenv(kSubjectFolderVariable) == nullptr) return false;
  for (const Subject& subject : subjects) {
    ::testing::RegisterTest(suite, subject.name, nullptr, nullptr, __FILE__, __LINE__,
                            [body = subject.body]() -> ::testing::Test* { return new SubjectTest(body); });
  }
  return true;
}

fs::path subjectFolder() {
  const char* folder = std::getenv(kSubjectFolderVariable);
  return folder != nullptr ? fs::path(folder) : fs::path();
}

std::optional<Clock::time_point> ChildRun::whenWritten(const std::string& text) const {
  const std::size_t at = output.find(text);
  if (at == std::string::npos) return std::nullopt;
  // Arrivals are in order of growing length, so the first one that covers the text's end is when
  // it became whole. Example: "abc" arrives, then "def"; for "cd", found at 2, the length must
  // reach 4, so the answer is the second arrival.
  for (const auto& [when, length] : arrivals)
    if (length >= at + text.size()) return when;
  return std::nullopt;
}

ChildRun runSubject(const std::string& suite, const std::string& name, const fs::path& folder,
                    const std::vector<std::string>& environment) {
  constexpr auto kPatience = std::chrono::seconds(60);
  ChildRun run;
  int output[2];
  // A run whose pipe or spawn fails has no status and no output.
  if (pipe2(output, O_CLOEXEC) != 0) return run;
  const std::string filter = "--gtest_filter=" + suite + "." + name;
  // /proc/self/exe runs this same test binary, and the filter selects the single subject.
  const char* argv[] = {"/proc/self/exe", filter.c_str(), nullptr};
  // The first of two settings of one name is the one read.
  std::vector<std::string> variables{std::string(kSubjectFolderVariable) + "=" + folder.string()};
  variables.insert(variables.end(), environment.begin(), environment.end());
  // This process's own variables go last, so both the subject folder and `environment` take
  // precedence over them.
  for (char** entry = environ; *entry != nullptr; ++entry) variables.emplace_back(*entry);
  std::vector<char*> envp;
  for (auto& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Both streams go to the same write end, so the output keeps the order in which the child wrote
  // it.
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must be closed, or the read below would never see end-of-file.
  close(output[1]);
  if (rc != 0) {
    close(output[0]);
    return run;
  }
  const auto giveUp = Clock::now() + kPatience;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - Clock::now());
    if (left.count() <= 0) break;
    // A read that came before the output had anything would block past the bound.
    pollfd waiting{output[0], POLLIN, 0};
    const int ready = poll(&waiting, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    // Zero means the bound was reached with nothing to read.
    if (ready <= 0) break;
    char buffer[4096];
    const ssize_t got = read(output[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    if (got == 0) {
      run.outputClosed = true;
      run.closedAt = Clock::now();
      break;
    }
    run.output.append(buffer, static_cast<std::size_t>(got));
    run.arrivals.emplace_back(Clock::now(), run.output.size());
  }
  close(output[0]);
  // A child that closed its output early may still be ending. Waiting until at least
  // kChildPatience after the read loop stops gives it time before reapBy kills it. Example: the
  // loop stops at the 60 s bound, so the wait runs to 63 s.
  run.status = reapBy(pid, std::max(giveUp, Clock::now() + kChildPatience));
  return run;
}

}  // namespace doubles
