// Stands in for the program where the e2e harness checks itself. It shows no
// window and prints STAND_IN_SAYS, if set, on standard error. Given
// STAND_IN_STATUS, it ends with that status a second later, long enough for the
// harness to read what it was started with; else it waits to be ended.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main() {
  if (const char* says = std::getenv("STAND_IN_SAYS")) std::fprintf(stderr, "%s\n", says);
  std::fflush(stderr);
  const char* status = std::getenv("STAND_IN_STATUS");
  if (status == nullptr) {
    for (;;) pause();
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));
  return std::atoi(status);
}
