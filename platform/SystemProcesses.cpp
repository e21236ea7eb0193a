#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Errors.h"
#include "platform/Processes.h"

#ifdef __APPLE__
#include <libproc.h>
#else
#include <dirent.h>

#include <cstdlib>
#endif

namespace platform {
namespace {

#ifdef __APPLE__
// ---- macOS: the kernel's process table ----------------------------------

std::vector<pid_t> listPids() {
  const int estimate = proc_listallpids(nullptr, 0);
  if (estimate <= 0) throw PlatformError(errno, std::string("The process list cannot be read: ") + std::strerror(errno));
  // Room for processes started between the two calls.
  std::vector<pid_t> pids(static_cast<size_t>(estimate) + 64);
  const int count = proc_listallpids(pids.data(), static_cast<int>(pids.size() * sizeof(pid_t)));
  if (count <= 0) throw PlatformError(errno, std::string("The process list cannot be read: ") + std::strerror(errno));
  pids.resize(static_cast<size_t>(count));
  return pids;
}

std::string executableOf(pid_t pid) {
  char path[PROC_PIDPATHINFO_MAXSIZE];
  const int length = proc_pidpath(pid, path, sizeof path);
  return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

#else
// ---- Linux: /proc -------------------------------------------------------

std::vector<pid_t> listPids() {
  DIR* proc = opendir("/proc");
  if (!proc) throw PlatformError(errno, std::string("/proc cannot be read: ") + std::strerror(errno));
  std::vector<pid_t> pids;
  while (const dirent* entry = readdir(proc)) {
    const char* name = entry->d_name;
    if (*name == '\0' || std::strspn(name, "0123456789") != std::strlen(name)) continue;
    pids.push_back(static_cast<pid_t>(std::strtol(name, nullptr, 10)));
  }
  closedir(proc);
  return pids;
}

std::string executableOf(pid_t pid) {
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  std::string path(kExecutablePathFirstRead, '\0');
  for (;;) {
    // Gone, a kernel thread, or not ours to look at: no executable, hence no bundle.
    const ssize_t length = readlink(link.c_str(), path.data(), path.size());
    if (length < 0) return {};
    if (static_cast<size_t>(length) < path.size()) {
      path.resize(static_cast<size_t>(length));
      break;
    }
    path.resize(path.size() * 2);  // may have been cut short
  }
  // The kernel marks a file removed or replaced (by an update, say) under a running
  // program; the program still ran from that place, and belongs to that bundle.
  constexpr std::string_view kDeleted = " (deleted)";
  if (path.ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
  return path;
}

#endif

class SystemProcessCursor : public ProcessCursor {
 public:
  bool first() override {
    pids_ = listPids();
    std::sort(pids_.begin(), pids_.end());
    index_ = 0;
    started_ = true;
    return !pids_.empty();
  }

  bool next() override {
    if (!started_ || index_ >= pids_.size()) return false;
    ++index_;
    return index_ < pids_.size();
  }

  std::string bundleID() override { return bundleIdentifierForExecutable(executableOf(current())); }

  int kill() override { return ::kill(current(), SIGKILL) == 0 ? 0 : errno; }

 private:
  pid_t current() const {
    if (!started_ || index_ >= pids_.size()) throw PlatformError(EINVAL, "The process cursor is not on a process");
    return pids_[index_];
  }

  std::vector<pid_t> pids_;
  size_t index_ = 0;
  bool started_ = false;
};

}  // namespace

std::unique_ptr<ProcessCursor> SystemProcessTable::open() { return std::make_unique<SystemProcessCursor>(); }

}  // namespace platform
