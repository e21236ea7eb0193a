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
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// The whole of a regular file no longer than `limit`. Any local user can run a
// program from a folder that looks like a bundle and put anything there, and the
// walk may run as root: opening a device can act by itself (arm a watchdog, raise
// a serial line, rewind a tape on close) and opening a FIFO releases whoever
// waits to write to it. So only what the path names as a regular file, links
// followed, is opened at all. The open descriptor is then checked again, so a
// file swapped in between is still refused, and O_NONBLOCK keeps such a swap
// from stalling the walk.
std::optional<std::string> readRegularFile(const fs::path& path, std::size_t limit) {
  struct stat named {};
  if (::stat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return std::nullopt;
  if (named.st_size < 0 || static_cast<std::uintmax_t>(named.st_size) > limit) return std::nullopt;

  int raw;
  do {
    raw = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  } while (raw < 0 && errno == EINTR);
  const FileDescriptor fd(raw);
  if (fd.get() < 0) return std::nullopt;

  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  if (info.st_size < 0 || static_cast<std::uintmax_t>(info.st_size) > limit) return std::nullopt;

  // One byte more than fstat promised, to see the end; a file that grew since then
  // is read on, but never past one byte over the limit.
  std::string data(static_cast<std::size_t>(info.st_size) + 1, '\0');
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

}  // namespace

std::string bundleIdentifierForExecutable(const std::string& executable) {
  const auto plistPath = infoPlistFor(executable);
  if (!plistPath) return {};
  const auto data = readRegularFile(*plistPath, kMaxInfoPlistBytes);
  if (!data) return {};

  // libplist tells XML from binary by the first bytes, and yields null on anything it cannot parse.
  plist_t raw = nullptr;
  plist_from_memory(data->data(), static_cast<uint32_t>(data->size()), &raw);
  const PlistPtr root(raw, &plist_free);
  if (!root || plist_get_node_type(root.get()) != PLIST_DICT) return {};

  plist_t id = plist_dict_get_item(root.get(), "CFBundleIdentifier");  // owned by root
  if (!id || plist_get_node_type(id) != PLIST_STRING) return {};
  uint64_t length = 0;
  const char* text = plist_get_string_ptr(id, &length);
  return text ? std::string(text, length) : std::string();
}

}  // namespace platform
