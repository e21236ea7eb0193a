#pragma once
// A process waiting to write to a FIFO: whoever opens the FIFO for reading
// releases it, so a writer still waiting shows that nobody opened it.

#include <sys/types.h>

#include <filesystem>

namespace doubles {

// Forks a child that opens `fifo` for writing; returns its pid at once, or -1.
pid_t startFifoWriter(const std::filesystem::path& fifo);

// Whether `pid` is blocked in an open system call, as /proc tells.
bool blockedInOpen(pid_t pid);

// Polls blockedInOpen for up to 20 s.
bool awaitBlockedInOpen(pid_t pid);

}  // namespace doubles
