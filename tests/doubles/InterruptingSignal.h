#pragma once
// While alive, SIGUSR1 reaches this process through a handler installed
// without SA_RESTART, as a library's handler may be: a system call it lands in
// fails with EINTR instead of going on. A child started by a test sends it with
// kSignalParent.

#include <signal.h>

namespace doubles {

// A shell command that interrupts the process that started the shell.
inline constexpr const char* kSignalParent = "kill -USR1 $PPID";

class InterruptingSignal {
 public:
  InterruptingSignal() {
    struct sigaction action {};
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGUSR1, &action, &previous_);
  }
  ~InterruptingSignal() { sigaction(SIGUSR1, &previous_, nullptr); }
  InterruptingSignal(const InterruptingSignal&) = delete;
  InterruptingSignal& operator=(const InterruptingSignal&) = delete;

 private:
  struct sigaction previous_ {};
};

}  // namespace doubles
