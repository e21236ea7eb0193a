#pragma once
// Text comparisons as the removal routines need them: ASCII letters compare
// without regard to case, every other byte as it is.

#include <string>

namespace removal {

bool equalsIgnoringAsciiCase(const std::string& a, const std::string& b);
bool beginsWithIgnoringAsciiCase(const std::string& text, const std::string& prefix);
std::string replaceAll(std::string text, const std::string& from, const std::string& to);

}  // namespace removal
