#pragma once
// The running processes, walked with a cursor in ascending pid order.

#include <cstddef>
#include <memory>
#include <string>

namespace platform {

// Linux: the room for the first read of a process's executable path; a path that
// fills it is read again into twice the room, as often as it takes.
inline constexpr std::size_t kExecutablePathFirstRead = 256;

class ProcessCursor {
 public:
  virtual ~ProcessCursor() = default;
  // Places the cursor on the first process; false when there is none.
  virtual bool first() = 0;
  // Moves to the next process; false when there is none.
  virtual bool next() = 0;
  // CFBundleIdentifier of the bundle the process runs from; empty when none.
  virtual std::string bundleID() = 0;
  // Kills (not asks) the process under the cursor; 0 on success, else errno.
  virtual int kill() = 0;
};

class ProcessTable {
 public:
  virtual ~ProcessTable() = default;
  virtual std::unique_ptr<ProcessCursor> open() = 0;
};

// The machine's own processes: /proc on Linux, the process table on macOS.
class SystemProcessTable : public ProcessTable {
 public:
  std::unique_ptr<ProcessCursor> open() override;
};

// The bundle identifier for an executable at `executable`: the CFBundleIdentifier
// of Contents/Info.plist of the bundle whose Contents/MacOS/ holds it. Empty when
// the executable is not inside a bundle or the plist has no identifier, and when the
// plist cannot be read or is not a regular file of at most 1 MiB: anything else
// there (a FIFO, a device, a link to one) is never opened.
std::string bundleIdentifierForExecutable(const std::string& executable);

}  // namespace platform
