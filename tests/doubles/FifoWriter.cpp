/*
 * Forks a child that opens a FIFO for writing, which blocks until a reader opens it, and reads
 * /proc/<pid>/syscall to tell whether the child still waits there.
 */
#include "doubles/FifoWriter.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace doubles {

pid_t startFifoWriter(const std::filesystem::path& fifo) {
  const pid_t pid = fork();
  if (pid == 0) _exit(::open(fifo.c_str(), O_WRONLY) >= 0 ? 0 : 1);
  return pid;
}

bool blockedInOpen(pid_t pid) {
  // Left at -1 if /proc cannot be read, so it then matches no call.
  long number = -1;
  std::ifstream("/proc/" + std::to_string(pid) + "/syscall") >> number;
  // Some architectures (arm64 among them) have openat alone.
#ifdef SYS_open
  if (number == SYS_open) return true;
#endif
  return number == SYS_openat;
}

bool awaitBlockedInOpen(pid_t pid) {
  for (int i = 0; i < 2000; ++i) {
    if (blockedInOpen(pid)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace doubles
