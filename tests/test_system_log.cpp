// The error lines are what an administrator has to go on after a failed run:
// they must reach the system log as written, at notice priority, and a
// terminal that started the program must show them too.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "doubles/Children.h"
#include "platform/SystemLog.h"

namespace {

// How the forked child ended, as the parent reads its exit status.
enum ChildExit : int {
  kLogged = 0,
  kNoNamespace = 4,  // no mount namespace, or no /dev of its own in it
  kNoSocket = 5,
  kNoOutput = 6,  // standard error could not be redirected
};

bool writeAll(int fd, const void* data, size_t size) {
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(fd, at, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    at += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// A datagram is handed over as its length, then its bytes.
void handOver(int fd, const char* data, size_t size) {
  const uint32_t length = static_cast<uint32_t>(size);
  writeAll(fd, &length, sizeof length);
  writeAll(fd, data, size);
}

// Runs in the forked child. Only the forking thread comes along into it, and a
// lock the binary's other threads held stays held there: so plain system calls,
// no gtest, and _exit. Puts a socket of its own where syslog(3) sends, in a /dev
// that only this child sees, writes `line` through the real log, and hands over
// every datagram that arrived and, through `errorOut`, what went to standard
// error.
[[noreturn]] void logInAPrivateDev(const std::string& line, int datagramsOut, int errorOut) {
  if (unshare(CLONE_NEWNS) != 0 ||
      mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount("lexora-log-test", "/dev", "tmpfs", 0, "mode=755") != 0)
    _exit(kNoNamespace);
  const int receiver = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, "/dev/log");
  if (receiver < 0 ||
      bind(receiver, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    _exit(kNoSocket);
  if (dup2(errorOut, STDERR_FILENO) < 0) _exit(kNoOutput);
  closelog();  // a connection the binary opened before would still reach the old /dev/log

  platform::Syslog().write(line);

  // The send is done once write returns; the wait only guards against a hang.
  pollfd ready{receiver, POLLIN, 0};
  if (poll(&ready, 1, 5000) == 1) {
    std::vector<char> datagram(65536);
    for (;;) {
      const ssize_t got = recv(receiver, datagram.data(), datagram.size(), MSG_DONTWAIT);
      if (got < 0) break;
      handOver(datagramsOut, datagram.data(), static_cast<size_t>(got));
    }
  }
  _exit(kLogged);
}

// Everything left in the pipe's read end, up to the writer's end.
std::string drain(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return text;
    text.append(buffer, static_cast<size_t>(got));
  }
}

std::vector<std::string> datagramsIn(const std::string& handedOver) {
  std::vector<std::string> datagrams;
  size_t at = 0;
  uint32_t length = 0;
  while (at + sizeof length <= handedOver.size()) {
    std::memcpy(&length, handedOver.data() + at, sizeof length);
    at += sizeof length;
    datagrams.push_back(handedOver.substr(at, length));
    at += length;
  }
  return datagrams;
}

}  // namespace

// A format's own characters, quotes and bytes outside ASCII, so a line passed
// as the format, or cut or re-encoded on the way, shows.
TEST(Syslog, EachLineReachesTheSystemLogAtNoticeAndStandardErrorWholeAndOnce) {
  const std::string line =
      "frmMain.UninstallOstrel (4) Error (13): 100% \"odd\" 'name' %s%d%% "
      "\xc3\xa9\xe2\x80\x94\xff: "
      "/Users/me/Library/Preferences";
  int datagrams[2], errors[2];
  ASSERT_EQ(pipe2(datagrams, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(errors, O_CLOEXEC), 0);
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) logInAPrivateDev(line, datagrams[1], errors[1]);
  close(datagrams[1]);
  close(errors[1]);
  // The child hands over a few hundred bytes at most: the pipes hold them until it has ended.
  const std::optional<int> status = doubles::reapWithin(child, std::chrono::seconds(8));
  const std::string handedOver = drain(datagrams[0]);
  const std::string standardError = drain(errors[0]);
  close(datagrams[0]);
  close(errors[0]);
  ASSERT_TRUE(status.has_value()) << "the child did not end within 8 s";
  ASSERT_TRUE(WIFEXITED(*status)) << *status;
  if (WEXITSTATUS(*status) == kNoNamespace)
    GTEST_SKIP() << "no mount namespace with a /dev of its own here (needs root or CAP_SYS_ADMIN)";
  ASSERT_EQ(WEXITSTATUS(*status), kLogged) << "5: no socket at /dev/log; 6: no standard error";

  // <13>: facility user (1) * 8 + notice (5).
  const std::vector<std::string> sent = datagramsIn(handedOver);
  ASSERT_EQ(sent.size(), 1u) << "datagrams sent to /dev/log";
  EXPECT_THAT(sent[0], testing::StartsWith("<13>"));
  EXPECT_THAT(sent[0], testing::EndsWith(": " + line));
  EXPECT_EQ(sent[0].find(line), sent[0].size() - line.size()) << "the line more than once";
  EXPECT_EQ(standardError, line + "\n");
}
