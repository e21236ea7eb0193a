// The plain shell that runs the settings commands: it returns once the command
// has ended, whatever the command did, and raises only when /bin/sh itself
// cannot be started.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "doubles/InterruptingSignal.h"
#include "doubles/TempFolder.h"
#include "doubles/WorkingFolder.h"
#include "platform/Errors.h"
#include "platform/Shell.h"

namespace fs = std::filesystem;

namespace {

TEST(PosixShell, ReturnsOnceTheCommandHasEndedWhateverItDid) {
  const doubles::TempFolder tmp{"posix-shell"};
  const fs::path& dir = tmp.path;
  const fs::path pidFile = dir / "pid";
  struct Case {
    const char* label;
    std::string then;
  };
  const Case cases[] = {
      {"succeeds", "true"},
      {"fails", "exit 3"},
      {"is killed by a signal", "kill -KILL $$"},
      {"interrupts this process while it waits", std::string(doubles::kSignalParent) + "; true"},
  };
  {
    const doubles::WorkingFolder inDir(dir / "cwd");
    const doubles::InterruptingSignal interrupting;
    platform::PosixShell shell;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.label);
      fs::remove(pidFile);
      EXPECT_NO_THROW(shell.execute("echo $$ > '" + pidFile.string() + "'; " + c.then));
      // Ended and reaped: no child is left running or waiting to be collected.
      pid_t pid = 0;
      std::ifstream in(pidFile);
      ASSERT_TRUE(in >> pid) << "the command had not yet run when execute returned";
      int status = 0;
      EXPECT_EQ(waitpid(pid, &status, WNOHANG), -1) << "execute returned before its child ended";
      EXPECT_EQ(errno, ECHILD);
    }
  }
}

TEST(PosixShell, AShellThatCannotStartRaisesWhy) {
  platform::PosixShell shell;
  // Longer than the system lets one argument be, so /bin/sh is never started.
  try {
    shell.execute(std::string(256 * 1024, ':'));
    FAIL() << "no error raised";
  } catch (const platform::PlatformError& e) {
    EXPECT_EQ(e.number(), E2BIG);
    EXPECT_STREQ(e.what(), "/bin/sh cannot be started: Argument list too long");
  }
}

}  // namespace
