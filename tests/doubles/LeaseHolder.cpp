#include "doubles/LeaseHolder.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

namespace doubles {
namespace {

struct Answer {
  int error;
  int lease;
};

// The child of a process with threads: system calls only, no allocation, no locks.
[[noreturn]] void holdLease(const char* file, int answerTo, pid_t parent) {
  // Ends with the test binary, however that ends: nothing else would end a
  // child that waits for ever.
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) _exit(1);
  // A lease break sends SIGIO, whose default ends the child, and the lease with it:
  // an open that waits would then go on at once, as if it had not waited.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  Answer answer{0, -1};
  const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
  if (::sigaction(SIGIO, &ignore, nullptr) != 0 || fd < 0 || ::fcntl(fd, F_SETLEASE, F_WRLCK) != 0) {
    answer.error = errno;
  } else {
    answer.lease = ::fcntl(fd, F_GETLEASE);
  }
  ssize_t written;
  do {
    written = ::write(answerTo, &answer, sizeof answer);
  } while (written < 0 && errno == EINTR);
  if (answer.error != 0) _exit(1);
  for (;;) ::pause();
}

}  // namespace

LeaseHolder startLeaseHolder(const std::filesystem::path& file) {
  LeaseHolder holder;
  int answer[2];
  if (::pipe2(answer, O_CLOEXEC) != 0) {
    holder.error = errno;
    return holder;
  }
  const char* name = file.c_str();
  const pid_t parent = ::getpid();
  holder.pid = ::fork();
  if (holder.pid == 0) holdLease(name, answer[1], parent);
  if (holder.pid < 0) holder.error = errno;
  ::close(answer[1]);
  // The child answers, or ends and closes its end: either way the read returns.
  Answer got{};
  ssize_t length;
  do {
    length = ::read(answer[0], &got, sizeof got);
  } while (length < 0 && errno == EINTR);
  ::close(answer[0]);
  if (length == static_cast<ssize_t>(sizeof got)) {
    holder.error = got.error;
    holder.lease = got.lease;
  }
  return holder;
}

std::optional<std::chrono::seconds> leaseBreakTime() {
  long seconds = -1;
  std::ifstream("/proc/sys/fs/lease-break-time") >> seconds;
  if (seconds < 0) return std::nullopt;
  return std::chrono::seconds(seconds);
}

}  // namespace doubles
