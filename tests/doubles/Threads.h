#pragma once
// Helper threads of a test that keep every signal blocked. A signal sent to the
// test process goes to any one thread that does not block it; with all helpers
// blocking, it always reaches the thread that runs the test, which is the one a
// test of signal handling means to interrupt.

#include <signal.h>

#include <thread>
#include <utility>

namespace doubles {

// A thread takes its signal mask from the thread that starts it.
template <class F, class... Args>
std::thread signalFreeThread(F&& f, Args&&... args) {
  struct AllBlocked {
    sigset_t previous;
    AllBlocked() {
      sigset_t all;
      sigfillset(&all);
      pthread_sigmask(SIG_BLOCK, &all, &previous);
    }
    ~AllBlocked() { pthread_sigmask(SIG_SETMASK, &previous, nullptr); }
  } const blocked;
  return std::thread(std::forward<F>(f), std::forward<Args>(args)...);
}

}  // namespace doubles
