#pragma once
// Reads the one script shape the removal routines compose: `do shell script`
// followed by string literals and `quoted form of POSIX path of` literals
// joined by ` & `, optionally `with administrator privileges`. Anything else is
// refused, so no text the program did not write can reach the shell.

#include <optional>
#include <string>
#include <vector>

namespace platform {

struct ShellScriptCommand {
  std::string commandLine;
  bool withAdministratorPrivileges = false;
  std::vector<std::string> paths;  // each `quoted form of POSIX path of` literal, in order
};

// nullopt when the source does not compile.
std::optional<ShellScriptCommand> parseDoShellScript(const std::string& source);

}  // namespace platform
