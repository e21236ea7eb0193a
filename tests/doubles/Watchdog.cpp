#include "doubles/Watchdog.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "doubles/TempFolder.h"
#include "doubles/Threads.h"

namespace doubles {
namespace {

using Clock = std::chrono::steady_clock;

struct ProcessStat {
  pid_t pid = 0;
  pid_t parent = 0;
  char state = '?';
  long long ownTicks = 0;     // utime + stime
  long long reapedTicks = 0;  // cutime + cstime
};

// One line of /proc/<pid>/stat, or of a task's. The name in parentheses may hold
// spaces and parentheses of its own, so the fields are read after the last ')'.
std::optional<ProcessStat> readStat(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char text[1024];
  ssize_t got;
  do {
    got = ::read(fd, text, sizeof text - 1);
  } while (got < 0 && errno == EINTR);
  ::close(fd);
  if (got <= 0) return std::nullopt;
  text[got] = '\0';
  const char* end = std::strrchr(text, ')');
  if (end == nullptr) return std::nullopt;
  ProcessStat stat;
  stat.pid = static_cast<pid_t>(std::atoi(text));
  long long utime = 0, stime = 0, cutime = 0, cstime = 0;
  // state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt utime stime cutime cstime
  if (std::sscanf(end + 1, " %c %d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lld %lld %lld %lld", &stat.state,
                  &stat.parent, &utime, &stime, &cutime, &cstime) != 6)
    return std::nullopt;
  stat.ownTicks = utime + stime;
  stat.reapedTicks = cutime + cstime;
  return stat;
}

bool isNumber(const char* name) {
  if (*name == '\0') return false;
  for (; *name != '\0'; ++name)
    if (!std::isdigit(static_cast<unsigned char>(*name))) return false;
  return true;
}

// Every live descendant of this process (zombies included), from the process table.
std::vector<ProcessStat> descendants() {
  std::vector<ProcessStat> all;
  if (DIR* proc = ::opendir("/proc")) {
    while (const dirent* entry = ::readdir(proc)) {
      if (!isNumber(entry->d_name)) continue;
      if (auto stat = readStat(std::string("/proc/") + entry->d_name + "/stat")) all.push_back(*stat);
    }
    ::closedir(proc);
  }
  std::unordered_map<pid_t, std::vector<const ProcessStat*>> children;
  for (const auto& stat : all) children[stat.parent].push_back(&stat);
  std::vector<ProcessStat> found;
  std::vector<pid_t> parents{::getpid()};
  while (!parents.empty()) {
    const pid_t parent = parents.back();
    parents.pop_back();
    for (const ProcessStat* child : children[parent]) {
      found.push_back(*child);
      parents.push_back(child->pid);
    }
  }
  return found;
}

long long cpuNanoseconds(clockid_t clock) {
  timespec used{};
  ::clock_gettime(clock, &used);
  return used.tv_sec * 1'000'000'000LL + used.tv_nsec;
}

bool isDead(const ProcessStat& stat) { return stat.state == 'Z' || stat.state == 'X'; }

std::chrono::seconds idleLimit() {
  if (const char* text = std::getenv(kIdleLimitVariable)) {
    const int seconds = std::atoi(text);
    if (seconds > 0) return std::chrono::seconds(seconds);
  }
  return kIdleLimit;
}

// Written with write(2) alone: the stuck test may hold stdio's locks.
void report(const std::string& line) {
  for (std::size_t done = 0; done < line.size();) {
    const ssize_t written = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    done += static_cast<std::size_t>(written);
  }
}

// One watcher thread for the whole test binary, blocking every signal. It is
// never destroyed: a test binary may end while the thread waits, and it must
// not outlive its state.
class Watchdog {
 public:
  static Watchdog& get() {
    static Watchdog* watchdog = new Watchdog;
    return *watchdog;
  }

  void arm(std::string test) {
    const std::lock_guard lock(mutex_);
    test_ = std::move(test);
    armed_ = true;
    ++generation_;
    changed_.notify_all();
  }

  void disarm() {
    const std::lock_guard lock(mutex_);
    armed_ = false;
    ++generation_;
    changed_.notify_all();
  }

 private:
  Watchdog() : limit_(idleLimit()) { signalFreeThread([this] { watch(); }).detach(); }

  void watch() {
    // Often enough that a stuck test ends soon after the limit, seldom enough
    // that the walk over the process table costs next to nothing.
    const auto period = std::min<Clock::duration>(std::chrono::seconds(1), limit_ / 10);
    std::unique_lock lock(mutex_);
    unsigned watched = 0;
    long long most = 0;
    Clock::time_point lastWork;
    for (;;) {
      if (!armed_) {
        changed_.wait(lock);
        continue;
      }
      const unsigned generation = generation_;
      lock.unlock();
      // The count may dip while this thread runs or a descendant is reaped by an
      // outsider; only a count above the highest yet is work.
      const long long work = workDoneButByThisThread();
      const auto now = Clock::now();
      lock.lock();
      if (generation != generation_) continue;  // another test by now
      if (watched != generation || work > most) {
        watched = generation;
        most = work;
        lastWork = now;
      } else if (now - lastWork >= limit_) {
        end();
      }
      changed_.wait_for(lock, period, [&] { return generation != generation_; });
    }
  }

  [[noreturn]] void end() {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit_).count();
    report("\n[  FAILED  ] " + test_ + " is stuck: neither it nor anything it started has run for " +
           std::to_string(seconds) +
           " s (a child waiting for input, say). Ended here, not at ctest's timeout.\n");
    const int ended = endDescendants();
    report("[  FAILED  ] " + test_ + ": ended " + std::to_string(ended) + " processes it started.\n");
    // Only once nothing it started can write there any more.
    removeEveryTempFolder();
    std::_Exit(1);
  }

  const Clock::duration limit_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool armed_ = false;
  unsigned generation_ = 0;
  std::string test_;
};

class WatchdogListener : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo& test) override {
    Watchdog::get().arm(std::string(test.test_suite_name()) + "." + test.name());
  }
  void OnTestEnd(const ::testing::TestInfo&) override { Watchdog::get().disarm(); }
};

}  // namespace

long long workDoneButByThisThread() {
  // The whole process first, then this thread: it can only have run on since, so
  // what is taken off is never less than what the first reading held of it. Taken
  // in nanoseconds: whole ticks of each, rounded apart, would make the count of a
  // process that only waits stir by a tick now and then.
  const long long ownNanoseconds =
      cpuNanoseconds(CLOCK_PROCESS_CPUTIME_ID) - cpuNanoseconds(CLOCK_THREAD_CPUTIME_ID);
  // What this process has reaped before the walk: a child reaped during it is
  // then counted nowhere, never twice.
  const auto self = readStat("/proc/self/stat");
  long long work = ownNanoseconds * ::sysconf(_SC_CLK_TCK) / 1'000'000'000LL;
  if (self) work += self->reapedTicks;
  for (const auto& descendant : descendants()) work += descendant.ownTicks + descendant.reapedTicks;
  return work;
}

bool hasEnded(pid_t pid) {
  const auto stat = readStat("/proc/" + std::to_string(pid) + "/stat");
  return !stat || isDead(*stat);
}

int endDescendants() {
  // A process may start another between the walk and its end; the walk goes
  // again until nothing is left but the dead. Those ended by now are orphans
  // of this process, so a later walk still finds what they started.
  std::set<pid_t> ended;
  const auto giveUp = Clock::now() + std::chrono::seconds(10);
  for (;;) {
    bool anyAlive = false;
    for (const auto& descendant : descendants()) {
      if (isDead(descendant)) continue;
      anyAlive = true;
      if (::kill(descendant.pid, SIGKILL) == 0) ended.insert(descendant.pid);
    }
    if (!anyAlive || Clock::now() >= giveUp) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return static_cast<int>(ended.size());
}

void installTestWatchdog() {
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  Watchdog::get();
  ::testing::UnitTest::GetInstance()->listeners().Append(new WatchdogListener);
}

}  // namespace doubles
