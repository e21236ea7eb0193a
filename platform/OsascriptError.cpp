#include "platform/OsascriptError.h"

#include <charconv>
#include <optional>
#include <string>

#include "platform/TextScan.h"

namespace platform {
namespace {

using Outcome = ScriptResult::Outcome;

constexpr std::string_view kLineBreaks = "\r\n";
constexpr std::string_view kExecutionError = "execution error: ";
constexpr std::string_view kSyntaxError = "syntax error: ";

std::string_view trimTrailing(std::string_view text) {
  const auto end = text.find_last_not_of(" \t\r\n");
  return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

// Consumes decimal digits from the front of `text`; false when there are none.
bool takeDigits(std::string_view& text) {
  std::size_t n = 0;
  while (n < text.size() && text[n] >= '0' && text[n] <= '9') ++n;
  text.remove_prefix(n);
  return n > 0;
}

struct KnownError {
  bool execution;  // else a syntax error
  int number;
  std::string_view message;
};

// "<start>:<end>: <kind>: <message> (<number>)". The message may hold
// parentheses of its own, so the number is the last parenthesised one.
std::optional<KnownError> readKnownForm(std::string_view text) {
  if (!takeDigits(text) || !take(text, ":") || !takeDigits(text) || !take(text, ": "))
    return std::nullopt;
  KnownError error{};
  if (take(text, kExecutionError)) {
    error.execution = true;
  } else if (!take(text, kSyntaxError)) {
    return std::nullopt;
  }

  if (!text.ends_with(')')) return std::nullopt;
  const auto open = text.rfind(" (");
  if (open == std::string_view::npos) return std::nullopt;
  const std::string_view digits = text.substr(open + 2, text.size() - open - 3);
  const char* last = digits.data() + digits.size();
  const auto [end, ec] = std::from_chars(digits.data(), last, error.number);
  if (digits.empty() || ec != std::errc() || end != last) return std::nullopt;
  error.message = text.substr(0, open);
  return error;
}

}  // namespace

ScriptResult readOsascriptError(std::string_view standardError, int exitStatus) {
  const std::string_view text = trimTrailing(standardError);
  // The error may come after other lines (a warning, say), and its message may
  // run over several: it starts at the first line that reads as one.
  for (std::size_t start = 0; start < text.size();) {
    if (const auto known = readKnownForm(text.substr(start))) {
      const Outcome outcome =
          known->execution && known->number > 0 ? Outcome::CommandFailed : Outcome::DidNotRun;
      return {outcome, known->number, std::string(known->message)};
    }
    const auto lineEnd = text.find_first_of(kLineBreaks, start);
    if (lineEnd == std::string_view::npos) break;
    start = lineEnd + 1;
  }
  std::string firstLine(text.substr(0, text.find_first_of(kLineBreaks)));
  if (firstLine.empty())
    firstLine = "osascript ended with status " + std::to_string(exitStatus) + ".";
  return {Outcome::DidNotRun, exitStatus, firstLine};
}

}  // namespace platform
