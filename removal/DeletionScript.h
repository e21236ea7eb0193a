#pragma once
// The pieces of the one AppleScript that deletes a whole removal list:
//   do shell script "rm -rf " & quoted form of POSIX path of "<path>" & "; " ... "
// optionally closed "with administrator privileges".

#include <string>
#include <vector>

namespace removal {

inline constexpr const char* kScriptOpening = "do shell script \"";
inline constexpr const char* kScriptItemHead = "rm -rf \" & quoted form of POSIX path of \"";
inline constexpr const char* kScriptItemTail = "\" & \"; ";
inline constexpr const char* kScriptClosingWithPrivileges = "\" with administrator privileges";
inline constexpr const char* kScriptPlainClosing = "\"";

// A path written between the double quotes of an AppleScript string literal.
// Quotes and backslashes are escaped (and line breaks and tabs written as their
// escapes), so the path stays one literal and reaches `rm -rf` as one argument.
std::string appleScriptLiteralBody(const std::string& text);

// The whole script: an `rm -rf` for each path, in order, and the closing the
// flag asks for. No paths gives `do shell script ""`, which still runs.
std::string deletionScript(const std::vector<std::string>& paths, bool withAdminPrivileges);

}  // namespace removal
