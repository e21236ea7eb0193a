#pragma once
// AppleScript objects: made from source text, compiled, executed synchronously.

#include <memory>
#include <string>

namespace platform {

struct ScriptResult {
  enum class Outcome {
    Succeeded,
    // The command line ran and then failed; what it left behind is for the
    // caller to find.
    CommandFailed,
    // Nothing ran: a refused prompt, a script that does not compile, an
    // interpreter that cannot start.
    DidNotRun,
  };
  Outcome outcome = Outcome::Succeeded;
  int errorNumber = 0;
  std::string errorMessage;
};

class AppleScript {
 public:
  virtual ~AppleScript() = default;
  virtual bool compile() = 0;
  // Returns when the script has finished, any authorisation prompt included.
  virtual ScriptResult execute() = 0;
};

class AppleScriptRunner {
 public:
  virtual ~AppleScriptRunner() = default;
  virtual std::unique_ptr<AppleScript> create(const std::string& source) = 0;
};

}  // namespace platform
