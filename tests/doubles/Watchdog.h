#pragma once
// A test is ended early only when it is stuck: neither it nor anything it
// started has used any CPU time for a while. A fault that leaves a child waiting
// for input would otherwise sit until ctest's timeout; a test that works, however
// slowly a loaded machine lets it, runs on. A stuck test takes what it started
// with it, so nothing is left holding ctest's output or running on the machine,
// and its temporary folders.

#include <sys/types.h>

#include <chrono>

namespace doubles {

// No honest test goes this long without a tick of CPU time in any of its processes.
inline constexpr std::chrono::seconds kIdleLimit{20};

// Sets another idle limit, in whole seconds: for the watchdog's own tests.
inline constexpr const char* kIdleLimitVariable = "LEXORA_TEST_IDLE_LIMIT";

// Watches each test from its start to its end. This process becomes the reaper
// of the orphans among its descendants, so none of them drops out of sight.
void installTestWatchdog();

// The CPU time, in clock ticks, that this process has used but for the calling
// thread (the watcher), plus that of its reaped children and of every live
// descendant and what they reaped. It never counts more than was used; while the
// watcher runs, or a child is reaped, it may count a little less. While nothing
// but the watcher runs, it stays the same.
long long workDoneButByThisThread();

// Whether process `pid` is gone, or dead and waiting to be reaped.
bool hasEnded(pid_t pid);

// Ends every live descendant of this process with SIGKILL, orphans that were
// taken in included; the number ended.
int endDescendants();

}  // namespace doubles
