/*
 * Puts a time limit on each test. A listener arms a single shared watchdog when each test starts
 * and disarms it when the test ends. The watchdog's detached thread sleeps on a condition variable
 * until the armed deadline. If the deadline passes while still armed, the thread prints a failure
 * naming the test and ends the whole process.
 */
#include "doubles/Deadline.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace doubles {
namespace {

using Clock = std::chrono::steady_clock;

// One watcher thread for the whole test binary. It is never destroyed: a test
// binary may end while the thread waits, and it must not outlive its state.
class Watchdog {
 public:
  static Watchdog& get() {
    // The first call creates the watchdog and starts its thread; later calls return the same one.
    static Watchdog* watchdog = new Watchdog;
    return *watchdog;
  }

  void arm(std::string test, std::chrono::seconds limit) {
    const std::lock_guard lock(mutex_);
    test_ = std::move(test);
    limit_ = limit;
    deadline_ = Clock::now() + limit;
    // Wakes the watcher so it waits on the new deadline instead of the old one.
    changed_.notify_all();
  }

  void disarm() {
    const std::lock_guard lock(mutex_);
    deadline_.reset();
    changed_.notify_all();
  }

 private:
  Watchdog() { std::thread([this] { watch(); }).detach(); }

  void watch() {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (!deadline_) {
        changed_.wait(lock);
      } else if (changed_.wait_until(lock, *deadline_) == std::cv_status::timeout &&
                 deadline_ && Clock::now() >= *deadline_) {
        std::fprintf(stderr,
                     "\n[  FAILED  ] %s did not end within %lld s: a child it waits on may be "
                     "stuck (waiting for input, say). Ended here, not at ctest's timeout.\n",
                     test_.c_str(), static_cast<long long>(limit_.count()));
        std::fflush(stderr);
        // _Exit skips exit handlers and static destructors, so a test stuck elsewhere cannot hold
        // up the end of the process.
        std::_Exit(1);
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<Clock::time_point> deadline_;
  std::chrono::seconds limit_{};
  std::string test_;
};

class DeadlineListener : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo& test) override {
    Watchdog::get().arm(std::string(test.test_suite_name()) + "." + test.name(), kTestDeadline);
  }
  void OnTestEnd(const ::testing::TestInfo&) override { Watchdog::get().disarm(); }
};

}  // namespace

void installTestDeadline() {
  ::testing::UnitTest::GetInstance()->listeners().Append(new DeadlineListener);
}

}  // namespace doubles
