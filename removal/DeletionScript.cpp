#include "removal/DeletionScript.h"

namespace removal {

std::string appleScriptLiteralBody(const std::string& text) {
  std::string body;
  body.reserve(text.size());
  for (char c : text) {
    switch (c) {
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

}  // namespace removal
