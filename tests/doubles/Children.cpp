#include "doubles/Children.h"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

namespace doubles {
namespace {

std::optional<int> pollUntil(pid_t pid, ChildClock::time_point by) {
  for (;;) {
    int status = 0;
    const pid_t got = waitpid(pid, &status, WNOHANG);
    if (got == pid) return status;
    if (got < 0 && errno != EINTR) return std::nullopt;  // no child of ours
    if (ChildClock::now() >= by) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// A pid that is no running child of ours may by now be anyone's: it is never signalled.
void killIfOurRunningChild(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, WNOHANG) != 0) return;  // reaped just now, or not ours
  ::kill(pid, SIGKILL);
  pollUntil(pid, ChildClock::now() + kChildPatience);
}

}  // namespace

std::optional<int> reapBy(pid_t pid, ChildClock::time_point by) {
  const auto status = pollUntil(pid, by);
  if (!status) killIfOurRunningChild(pid);
  return status;
}

void killAndReap(pid_t pid) { killIfOurRunningChild(pid); }

}  // namespace doubles
