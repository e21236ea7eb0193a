#include "platform/DoShellScript.h"

#include <string_view>

#include "platform/TextScan.h"

namespace platform {

namespace {

constexpr std::string_view kVerb = "do shell script ";
constexpr std::string_view kQuotedPath = "quoted form of POSIX path of ";
constexpr std::string_view kJoin = " & ";
constexpr std::string_view kAdmin = " with administrator privileges";

// A double-quoted literal at the front of `text`, unescaped.
std::optional<std::string> takeLiteral(std::string_view& text) {
  if (!take(text, "\"")) return std::nullopt;
  std::string value;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"') {
      text.remove_prefix(i + 1);
      return value;
    }
    if (c != '\\') {
      value += c;
      continue;
    }
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case '"': value += '"'; break;
      case '\\': value += '\\'; break;
      case 'n': value += '\n'; break;
      case 't': value += '\t'; break;
      case 'r': value += '\r'; break;
      default: return std::nullopt;
    }
  }
  return std::nullopt;  // unterminated
}

// The shell sees the path as one word whatever it contains.
std::string singleQuoted(const std::string& path) {
  std::string quoted = "'";
  for (char c : path) {
    if (c == '\'') quoted += "'\\''";
    else quoted += c;
  }
  return quoted + "'";
}

// One term as the shell is to see it; a path term is also noted in `command`.
std::optional<std::string> takeTerm(std::string_view& text, ShellScriptCommand& command) {
  bool isPath = take(text, kQuotedPath);
  auto literal = takeLiteral(text);
  if (!literal || !isPath) return literal;
  // A relative path would be resolved against whatever folder the shell starts in.
  if (!literal->starts_with('/')) return std::nullopt;
  command.paths.push_back(*literal);
  return singleQuoted(*literal);
}

}  // namespace

std::optional<ShellScriptCommand> parseDoShellScript(const std::string& source) {
  std::string_view text = source;
  if (!take(text, kVerb)) return std::nullopt;
  ShellScriptCommand command;
  do {
    auto term = takeTerm(text, command);
    if (!term) return std::nullopt;
    command.commandLine += *term;
  } while (take(text, kJoin));
  command.withAdministratorPrivileges = take(text, kAdmin);
  if (!text.empty()) return std::nullopt;
  return command;
}

}  // namespace platform
