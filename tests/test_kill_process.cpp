// Ending a product's process: the first running process with the identifier goes.

#include <gmock/gmock.h>
#include <signal.h>
#include <sys/wait.h>

#include "doubles/Bundles.h"
#include "doubles/Harness.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class KillProcessWithID : public ::testing::Test {
 protected:
  void TearDown() override {
    for (pid_t pid : children_) {
      ::kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  pid_t start(const std::string& identifier, const std::string& bundleName) {
    auto bundle = doubles::makeBundle(h_.tree.base(), bundleName, identifier);
    pid_t pid = doubles::startInBundle(bundle, "Foo");
    children_.push_back(pid);
    return pid;
  }
  // Waits for the child; true when SIGKILL ended it.
  bool endedBySigkill(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    std::erase(children_, pid);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }
  bool stillRunning(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == 0;
  }

  doubles::Harness h_;
  platform::SystemProcessTable processes_;
  removal::Remover remover_{{h_.files, processes_, h_.shell, h_.fakeScripts, h_.log}, h_.report, {}};
  std::vector<pid_t> children_;
};

}  // namespace

TEST_F(KillProcessWithID, EndsOnlyTheLowerPidOfTwoAndIgnoresCase) {
  pid_t a = start("test.lexora.Foo", "Foo.app");
  pid_t b = start("test.lexora.Foo", "Foo.app");
  const pid_t lower = std::min(a, b), higher = std::max(a, b);

  remover_.KillProcessWithID("TEST.LEXORA.foo");

  EXPECT_TRUE(endedBySigkill(lower));
  EXPECT_TRUE(stillRunning(higher));
  EXPECT_THAT(h_.log.lines, IsEmpty());
}

TEST_F(KillProcessWithID, LeavesEverythingRunningWhenNoProcessMatches) {
  pid_t a = start("test.lexora.Foo", "Foo.service");
  remover_.KillProcessWithID("test.lexora.Fo");
  remover_.KillProcessWithID("test.lexora.Foo.");
  EXPECT_TRUE(stillRunning(a));
  EXPECT_THAT(h_.log.lines, IsEmpty());
}

TEST(KillProcessWithIDFaults, AFailingWalkIsLoggedOnceAndStopsThere) {
  doubles::Harness h;
  h.processes.processes = {{"a"}, {"b"}, {"target"}};
  h.processes.failAt = 1;
  h.remover.KillProcessWithID("target");
  EXPECT_FALSE(h.processes.processes[2].killed);
  EXPECT_THAT(h.log.lines, ElementsAre("frmMain.KillProcessWithID Error (5): process vanished"));
}
