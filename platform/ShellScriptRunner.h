#pragma once
// Runs `do shell script` scripts. On the Mac the system interpreter, osascript,
// runs them; elsewhere only the shape the removal routines write is accepted,
// and its command line goes to /bin/sh, through pkexec when it asks for
// administrator privileges and the process is not already root.

#include <memory>
#include <string>
#include <utility>

#include "platform/AppleScript.h"

namespace platform {

class ShellScriptRunner : public AppleScriptRunner {
 public:
  struct Options {
    bool isRoot = false;
    std::string pkexecPath;  // empty: no way to ask for privileges
    // The AppleScript interpreter that runs every script as written; empty: the
    // stand-in above reads and runs them itself.
    std::string osascriptPath;

    // isRoot from the effective user; pkexec from the absolute folders in PATH;
    // on the Mac, the system's osascript.
    static Options fromSystem();
  };

  explicit ShellScriptRunner(Options options = Options::fromSystem())
      : options_(std::move(options)) {}

  std::unique_ptr<AppleScript> create(const std::string& source) override;

 private:
  Options options_;
};

}  // namespace platform
