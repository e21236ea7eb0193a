#pragma once
// Reads the one script shape the removal routines compose: `do shell script`
// followed by string literals and `quoted form of POSIX path of` literals
// joined by ` & `, optionally `with administrator privileges`. Anything else is
// refused, so no text the program did not write can reach the shell.

#include <optional>
#include <string>

namespace platform {

struct ShellScriptCommand {
  std::string commandLine;
  bool withAdministratorPrivileges = false;
};

// nullopt when the source does not compile.
std::optional<ShellScriptCommand> parseDoShellScript(const std::string& source);

}  // namespace platform
