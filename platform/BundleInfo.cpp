#include <fcntl.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/Processes.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

using PlistPtr = std::unique_ptr<void, decltype(&plist_free)>;

// Real Info.plists run to a few KiB; anything past this is not one, and reading it
// would only cost the walk time and memory.
constexpr std::size_t kMaxInfoPlistBytes = std::size_t{1} << 20;
static_assert(kMaxInfoPlistBytes <= UINT32_MAX, "libplist takes the length in 32 bits");

// The Info.plist of the bundle an executable runs from, if it sits directly in
// <bundle>/Contents/MacOS/. The bundle's own name is not checked: helpers ship
// as .service, .xpc and so on, and they are ours all the same.
std::optional<fs::path> infoPlistFor(const fs::path& executable) {
  const fs::path macos = executable.parent_path();
  const fs::path contents = macos.parent_path();
  if (macos.filename() != "MacOS" || contents.filename() != "Contents") return std::nullopt;
  return contents / "Info.plist";
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  FileDescriptor& operator=(FileDescriptor&&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// `path` taken from the folder open as `dir`, or from the working folder for AT_FDCWD.
int openRetrying(int dir, const char* path, int flags) {
  int fd;
  do {
    fd = ::openat(dir, path, flags);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The size of a regular file of at most `limit` bytes; nothing for anything else.
std::optional<std::size_t> regularSize(const struct stat& info, std::size_t limit) {
  if (!S_ISREG(info.st_mode) || info.st_size < 0) return std::nullopt;
  if (static_cast<std::uintmax_t>(info.st_size) > limit) return std::nullopt;
  return static_cast<std::size_t>(info.st_size);
}

std::optional<std::size_t> regularSizeWithin(int fd, std::size_t limit) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::nullopt;
  return regularSize(info, limit);
}

// Read-only and non-blocking, so nothing opened here can stall the walk.
constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

// A descriptor for reading what `path` names, links followed, opened only when it
// is a regular file of at most `limit` bytes; -1 otherwise. Any local user can run
// a program from a folder that looks like a bundle and put anything there, and the
// walk may run as root: opening a device can act by itself (arm a watchdog, raise a
// serial line, rewind a tape on close) and opening a FIFO releases whoever waits to
// write to it. So only a file already known to be regular is opened for reading.
FileDescriptor openRegularFile(const fs::path& path, std::size_t limit) {
#ifdef __APPLE__
  // There is no O_PATH here, so a name renamed in between the stat and the open is
  // still opened before the check on the descriptor refuses it. The walk runs as
  // the user on the Mac, so that is no more than the user could open anyway.
  struct stat named {};
  if (::stat(path.c_str(), &named) != 0 || !regularSize(named, limit)) return FileDescriptor(-1);
  return FileDescriptor(openRetrying(AT_FDCWD, path.c_str(), kReadFlags));
#else
  // An O_PATH descriptor pins the very file the name leads to without opening it;
  // reopening it through /proc then opens that file and no other, whatever is
  // renamed over the name meanwhile. The folder is opened first and the name looked
  // up in it: a bundle may lie so deep that its executable's path is just within
  // the longest path the kernel takes, and the Info.plist's one byte past it.
  const FileDescriptor folder(openRetrying(AT_FDCWD, path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) return FileDescriptor(-1);
  const FileDescriptor pinned(openRetrying(folder.get(), path.filename().c_str(), O_PATH | O_CLOEXEC));
  if (pinned.get() < 0 || !regularSizeWithin(pinned.get(), limit)) return FileDescriptor(-1);
  const std::string reopen = "/proc/self/fd/" + std::to_string(pinned.get());
  return FileDescriptor(openRetrying(AT_FDCWD, reopen.c_str(), kReadFlags));
#endif
}

// The whole of a regular file no longer than `limit`.
std::optional<std::string> readRegularFile(const fs::path& path, std::size_t limit) {
  const FileDescriptor fd = openRegularFile(path, limit);
  if (fd.get() < 0) return std::nullopt;
  // Checked again on what was opened: on the Mac the name may lead elsewhere by now.
  const auto expected = regularSizeWithin(fd.get(), limit);
  if (!expected) return std::nullopt;

  // One byte more than fstat promised, to see the end; a file that grew since then
  // is read on, but never past one byte over the limit.
  std::string data(*expected + 1, '\0');
  std::size_t size = 0;
  for (;;) {
    if (size == data.size()) {
      if (size > limit) break;
      data.resize(limit + 1);
    }
    const ssize_t got = ::read(fd.get(), data.data() + size, data.size() - size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    size += static_cast<std::size_t>(got);
  }
  if (size > limit) return std::nullopt;
  data.resize(size);
  return data;
}

// libplist 2.3 changed plist_from_memory and friends; these two calls kept their
// shape from 2.2 on. Null for anything that is not a well-formed plist.
plist_t parsePlist(const std::string& data) {
  const auto length = static_cast<uint32_t>(data.size());
  plist_t root = nullptr;
  if (plist_is_binary(data.data(), length)) {
    plist_from_bin(data.data(), length, &root);
  } else {
    plist_from_xml(data.data(), length, &root);
  }
  return root;
}

}  // namespace

std::string bundleIdentifierForExecutable(const std::string& executable) {
  const auto plistPath = infoPlistFor(executable);
  if (!plistPath) return {};
  const auto data = readRegularFile(*plistPath, kMaxInfoPlistBytes);
  if (!data) return {};

  const PlistPtr root(parsePlist(*data), &plist_free);
  if (!root || plist_get_node_type(root.get()) != PLIST_DICT) return {};

  plist_t id = plist_dict_get_item(root.get(), "CFBundleIdentifier");  // owned by root
  if (!id || plist_get_node_type(id) != PLIST_STRING) return {};
  uint64_t length = 0;
  const char* text = plist_get_string_ptr(id, &length);
  return text ? std::string(text, length) : std::string();
}

}  // namespace platform
