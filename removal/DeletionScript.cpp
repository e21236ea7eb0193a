/*
 * Builds the deletion script text by escaping each path for an AppleScript string literal and
 * placing it between the fixed item pieces, after the opening and before the chosen closing.
 */
#include "removal/DeletionScript.h"

namespace removal {

std::string appleScriptLiteralBody(const std::string& text) {
  std::string body;
  body.reserve(text.size());
  for (char c : text) {
    switch (c) {
      // A path such as a"b becomes a\"b, so its quote cannot end the literal early; all other
      // bytes are copied unchanged.
      case '"': body += "\\\""; break;
      case '\\': body += "\\\\"; break;
      case '\n': body += "\\n"; break;
      case '\r': body += "\\r"; break;
      case '\t': body += "\\t"; break;
      default: body += c;
    }
  }
  return body;
}

std::string deletionScript(const std::vector<std::string>& paths, bool withAdminPrivileges) {
  std::string script = kScriptOpening;
  for (const auto& path : paths) {
    script += kScriptItemHead;
    script += appleScriptLiteralBody(path);
    script += kScriptItemTail;
  }
  script += withAdminPrivileges ? kScriptClosingWithPrivileges : kScriptPlainClosing;
  return script;
}

}  // namespace removal
