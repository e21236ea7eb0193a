/*
 * Runs one command line with /bin/sh -c in this process's environment and waits for it to end; a
 * failed spawn or wait raises PlatformError.
 */
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "platform/Errors.h"
#include "platform/Shell.h"

extern char** environ;

namespace platform {

void PosixShell::execute(const std::string& commandLine) {
  const char* argv[] = {"/bin/sh", "-c", commandLine.c_str(), nullptr};
  pid_t pid = 0;
  int rc = posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ);
  if (rc != 0) throw PlatformError(rc, std::string("/bin/sh cannot be started: ") + std::strerror(rc));
  int status = 0;
  // A wait interrupted by a signal is retried.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw PlatformError(errno, std::strerror(errno));
  }
}

}  // namespace platform
