#include "doubles/BadDisk.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fuse.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "doubles/Threads.h"

namespace doubles {
namespace {

void reply(int device, uint64_t unique, int error, const void* body = nullptr, size_t size = 0) {
  std::vector<char> message(sizeof(fuse_out_header) + size);
  const fuse_out_header header{static_cast<uint32_t>(message.size()), -error, unique};
  std::memcpy(message.data(), &header, sizeof header);
  if (size != 0) std::memcpy(message.data() + sizeof header, body, size);
  if (write(device, message.data(), message.size()) < 0) {
    // The mount is gone: nobody waits for this answer.
  }
}

// Answers the kernel's requests for the one folder there is: it has
// attributes and opens, but every read of its entries fails.
void serve(int device, const std::atomic<bool>& stop) {
  std::vector<char> buffer(FUSE_MIN_READ_BUFFER + (1 << 20));
  while (!stop) {
    pollfd ready{device, POLLIN, 0};
    if (poll(&ready, 1, 20) <= 0) continue;
    const ssize_t got = read(device, buffer.data(), buffer.size());
    if (got < 0 && errno == ENODEV) return;  // unmounted
    if (got < static_cast<ssize_t>(sizeof(fuse_in_header))) continue;
    fuse_in_header in;
    std::memcpy(&in, buffer.data(), sizeof in);
    switch (in.opcode) {
      case FUSE_INIT: {
        fuse_init_in asked;
        std::memcpy(&asked, buffer.data() + sizeof in, sizeof asked);
        fuse_init_out out{};
        out.major = FUSE_KERNEL_VERSION;
        out.minor = FUSE_KERNEL_MINOR_VERSION;
        out.max_readahead = asked.max_readahead;
        out.max_write = 4096;
        reply(device, in.unique, 0, &out, sizeof out);
        break;
      }
      case FUSE_GETATTR: {
        fuse_attr_out out{};
        out.attr.ino = FUSE_ROOT_ID;
        out.attr.mode = S_IFDIR | 0755;
        out.attr.nlink = 2;
        reply(device, in.unique, 0, &out, sizeof out);
        break;
      }
      case FUSE_OPENDIR: {
        const fuse_open_out out{1, 0, 0};
        reply(device, in.unique, 0, &out, sizeof out);
        break;
      }
      case FUSE_READDIR:
      case FUSE_READDIRPLUS:
        reply(device, in.unique, EIO);
        break;
      case FUSE_LOOKUP:
        reply(device, in.unique, ENOENT);
        break;
      case FUSE_RELEASEDIR:
        reply(device, in.unique, 0);
        break;
      case FUSE_FORGET:
      case FUSE_BATCH_FORGET:
      case FUSE_INTERRUPT:
        break;  // no answer is expected
      default:
        reply(device, in.unique, ENOSYS);
    }
  }
}

// Empty when `folder` opens and reading its entries fails with EIO; else what
// happens instead.
std::string failsAsABadDisk(const std::filesystem::path& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return std::string("it does not open: ") + std::strerror(errno);
  errno = 0;
  while (readdir(dir) != nullptr) {
  }
  const int error = errno;
  closedir(dir);
  if (error == 0) return "its entries are read";
  if (error != EIO) return std::string("reading its entries fails with ") + std::strerror(error);
  return "";
}

enum class Step { MakeNamespace, MakePrivate, OpenDevice, Mount };

// What a machine that allows no mount of the test's own answers at each step,
// and what it lacks then. Any other error is a fault of the bad disk's, or of
// the test that asked for it: a skip would hide it.
struct Refusal {
  Step step;
  int error;
  const char* lacks;
};
const Refusal kRefusals[] = {
    // Not root, or root in a container that keeps CAP_SYS_ADMIN from it.
    {Step::MakeNamespace, EPERM, "the right to make mounts of its own (root, with CAP_SYS_ADMIN)"},
    {Step::MakeNamespace, ENOSPC, "room for one more mount namespace (user.max_mnt_namespaces)"},
    {Step::MakePrivate, EPERM, "the right to make mounts of its own (root, with CAP_SYS_ADMIN)"},
    // In a chroot "/" is no mount point, so it cannot be made private.
    {Step::MakePrivate, EINVAL, "a root folder that is a mount point (it runs in a chroot)"},
    // A container given no /dev/fuse, or a kernel without FUSE behind the node.
    {Step::OpenDevice, ENOENT, "a /dev/fuse"},
    {Step::OpenDevice, ENODEV, "FUSE in its kernel"},
    {Step::OpenDevice, ENXIO, "FUSE in its kernel"},
    {Step::OpenDevice, EACCES, "leave to open /dev/fuse"},
    {Step::OpenDevice, EPERM, "leave to open /dev/fuse"},
    // Root in a user namespace of its own, which may not mount FUSE.
    {Step::Mount, EPERM, "the right to mount a FUSE file system (root in the machine's own user namespace)"},
    // A security module (AppArmor, SELinux) that forbids mounts.
    {Step::Mount, EACCES, "its security module's leave to mount"},
    {Step::Mount, ENODEV, "the FUSE file system type in its kernel"},
};

// Why the bad disk could not be set up: what the machine lacks when it refused
// `step` with `error`; else the error, and the test fails.
std::string cannotSetUp(Step step, const std::string& what, int error) {
  const std::string said = what + ": " + std::strerror(error);
  for (const Refusal& refusal : kRefusals)
    if (refusal.step == step && refusal.error == error)
      return std::string("this machine lacks ") + refusal.lacks + " (" + said + ")";
  ADD_FAILURE() << "The bad disk cannot be set up, though nothing says the machine refuses it: " << said;
  return "the bad disk cannot be set up: " + said;
}

}  // namespace

std::string runOverBadDisk(const std::filesystem::path& folder, const std::function<void()>& work) {
  std::string whyNot;
  std::thread([&] {
    // A mount namespace belongs to the thread that makes it: the mount below
    // is seen here and by the children started from here, and goes with them.
    if (unshare(CLONE_NEWNS) != 0) {
      whyNot = cannotSetUp(Step::MakeNamespace, "a mount namespace of its own", errno);
      return;
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      whyNot = cannotSetUp(Step::MakePrivate, "keeping its mounts from the machine", errno);
      return;
    }
    const int device = open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (device < 0) {
      whyNot = cannotSetUp(Step::OpenDevice, "opening /dev/fuse", errno);
      return;
    }
    const std::string options = "fd=" + std::to_string(device) + ",rootmode=40000,user_id=" +
                                std::to_string(getuid()) + ",group_id=" + std::to_string(getgid());
    std::atomic<bool> stop = false;
    // Answers the kernel only; signals are for the thread that runs the work.
    std::thread server = signalFreeThread(serve, device, std::cref(stop));
    if (mount("lexora-bad-disk", folder.c_str(), "fuse", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
      whyNot = cannotSetUp(Step::Mount, "mounting it on " + folder.string(), errno);
    } else {
      if (const std::string instead = failsAsABadDisk(folder); !instead.empty()) {
        whyNot = "the bad disk did not fail as it should";
        ADD_FAILURE() << "The bad disk on " << folder
                      << " did not fail as a disk going bad does: " << instead;
      } else {
        work();
      }
      umount2(folder.c_str(), MNT_DETACH);
    }
    stop = true;
    server.join();
    close(device);
  }).join();
  return whyNot;
}

}  // namespace doubles
