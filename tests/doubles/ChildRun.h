#pragma once
// Some helpers are seen at work only from outside the test they serve: how the
// test ends, and what is left once it has. Their tests run this binary again as
// a child, on subjects: tests that are registered only in such a child.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace doubles {

struct Subject {
  const char* name;
  std::function<void()> body;
};

// Registers `subjects` as the tests of suite `suite` when this process is a
// child that runSubject started: true there, false in any other run.
bool registerSubjects(const char* suite, std::span<const Subject> subjects);

// In the child: the folder runSubject was given, for the subjects to write in.
std::filesystem::path subjectFolder();

struct ChildRun {
  using Clock = std::chrono::steady_clock;

  std::optional<int> status;  // nothing: still running when the wait gave up
  std::string output;         // its standard output and error, as written
  bool outputClosed = false;  // nothing held the output open once the child ended
  Clock::time_point closedAt;

  // When `text` was first all there in the output; nothing when it never was.
  std::optional<Clock::time_point> whenWritten(const std::string& text) const;

  // When each part of the output arrived, and the length of the output then.
  std::vector<std::pair<Clock::time_point, std::size_t>> arrivals;
};

// Runs subject `suite`.`name` in a child of this binary, with `environment`
// ("NAME=value" each) on top of this process's, and reads all it writes. The
// bound only keeps a broken helper from hanging the test that asks: a child
// still running a minute later is killed.
ChildRun runSubject(const std::string& suite, const std::string& name,
                    const std::filesystem::path& folder,
                    const std::vector<std::string>& environment = {});

}  // namespace doubles
