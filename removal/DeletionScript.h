#pragma once
// The pieces of the one AppleScript that deletes a whole removal list:
//   do shell script "rm -rf " & quoted form of POSIX path of "<path>" & "; " ... "
// optionally closed "with administrator privileges".

#include <string>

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

}  // namespace removal
