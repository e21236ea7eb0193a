#pragma once
// A process holding a write lease on a file. While it holds it, anyone else's
// open of the file waits for the lease to break, as long as the kernel's
// lease-break time, unless the open asks not to wait: then it fails at once.

#include <fcntl.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>

namespace doubles {

struct LeaseHolder {
  pid_t pid = -1;   // -1 when no child could be started
  int error = 0;    // why the child could not start, or take the lease; 0 once it holds it
  int lease = -1;   // the lease the child says it holds (F_GETLEASE); -1 when it never said
};

// Forks a child that opens `file`, takes a write lease on it and holds it until
// killed, ignoring the SIGIO that asks it to let go. Returns once the child has
// answered. The child must be the file's only opener, or no lease is granted.
LeaseHolder startLeaseHolder(const std::filesystem::path& file);

// /proc/sys/fs/lease-break-time: how long an open waits for a lease to break.
std::optional<std::chrono::seconds> leaseBreakTime();

}  // namespace doubles
