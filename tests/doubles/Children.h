#pragma once
// Waiting for a test's own child with a bound: a fault that leaves the child
// running fails the test within seconds, with a message, rather than waiting
// out whatever the child was asked to do.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <vector>

namespace doubles {

using ChildClock = std::chrono::steady_clock;

// Far longer than a killed child takes to be reaped, even on a loaded machine.
inline constexpr std::chrono::seconds kChildPatience{3};

// The wait status of child `pid` once it has ended, polled until `by`. Nothing
// when it still runs then, or is no child of this process; one still running is
// killed and reaped, so a failing test leaves nothing behind.
std::optional<int> reapBy(pid_t pid, ChildClock::time_point by);

inline std::optional<int> reapWithin(pid_t pid, ChildClock::duration limit = kChildPatience) {
  return reapBy(pid, ChildClock::now() + limit);
}

// Ends child `pid` by SIGKILL and reaps it, within kChildPatience: for clean-up.
// A pid that is no running child of this process is left alone.
void killAndReap(pid_t pid);

// A test's children, each killed and reaped as this goes, however the test ends.
struct ReapedAtEnd {
  std::vector<pid_t> pids;
  ~ReapedAtEnd() {
    for (pid_t pid : pids) killAndReap(pid);
  }
};

}  // namespace doubles
