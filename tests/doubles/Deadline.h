#pragma once
// Every test has a deadline of its own. A test that waits on a child (a shell,
// an interpreter, a process) and a fault that leaves the child waiting for
// input would otherwise sit until ctest's timeout; past the deadline the test
// fails at once with a message naming it, and ctest goes on with the rest.

#include <gtest/gtest.h>

#include <chrono>

namespace doubles {

// Long enough for a child's work on a loaded machine, short enough that a suite
// whose every shell hangs turns red within a minute or two.
inline constexpr std::chrono::seconds kTestDeadline{10};

// Arms the deadline as each test starts and disarms it as it ends.
void installTestDeadline();

}  // namespace doubles
