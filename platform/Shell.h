#pragma once
// One command line at a time through /bin/sh. Returns once the command has
// ended; its output and exit status are not read. Raises PlatformError only when
// the shell itself cannot be started.

#include <string>

namespace platform {

class Shell {
 public:
  virtual ~Shell() = default;
  virtual void execute(const std::string& commandLine) = 0;
};

class PosixShell : public Shell {
 public:
  void execute(const std::string& commandLine) override;
};

}  // namespace platform
