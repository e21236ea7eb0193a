#pragma once
// AppleScript objects: made from source text, compiled, executed synchronously.

#include <memory>
#include <string>

namespace platform {

struct ScriptResult {
  bool ok = true;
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
