// Reading what the system's AppleScript interpreter prints when a script fails.

#include <gtest/gtest.h>

#include "platform/OsascriptError.h"

using Outcome = platform::ScriptResult::Outcome;

namespace {

// Each row pairs what osascript printed on standard error with the outcome, error number and
// message that readOsascriptError must give for it.
struct ErrorCase {
  const char* label;
  const char* standardError;
  Outcome outcome;
  int number;
  const char* message;
};

// A negative number in the final parentheses, such as -128 or -1743, reads as DidNotRun, and a
// positive one, such as rm's 1, reads as CommandFailed. Only the last parenthesised number before
// the line end counts, so "(old) (2)" stays in the message. A carriage return inside the message
// is kept as it is, and a warning line before the error line is passed over.
const ErrorCase kErrorCases[] = {
    {"refused prompt", "0:143: execution error: User canceled. (-128)\n", Outcome::DidNotRun, -128,
     "User canceled."},
    {"failed rm", "0:97: execution error: rm: /Applications/Lexora.app: Operation not permitted (1)\n",
     Outcome::CommandFailed, 1, "rm: /Applications/Lexora.app: Operation not permitted"},
    {"syntax error", "17:21: syntax error: Expected end of line but found identifier. (-2741)\n",
     Outcome::DidNotRun, -2741, "Expected end of line but found identifier."},
    {"message holding parentheses", "0:60: execution error: rm: /tmp/a (old) (2): Permission denied (1)",
     Outcome::CommandFailed, 1, "rm: /tmp/a (old) (2): Permission denied"},
    {"a message over several lines",
     "0:80: execution error: rm: /a: Permission denied\rrm: /b: Permission denied (1)\n",
     Outcome::CommandFailed, 1, "rm: /a: Permission denied\rrm: /b: Permission denied"},
    {"another refusal by the system", "0:12: execution error: Not authorized to send Apple events. (-1743)\n",
     Outcome::DidNotRun, -1743, "Not authorized to send Apple events."},
    {"error after a warning line", "osascript[41:7] a warning\n0:143: execution error: User canceled. (-128)\n",
     Outcome::DidNotRun, -128, "User canceled."},
    {"no known form", "osascript: cannot open the script\nsecond line\n", Outcome::DidNotRun, 1,
     "osascript: cannot open the script"},
    {"known head, no number", "0:5: execution error: something (odd)\n", Outcome::DidNotRun, 1,
     "0:5: execution error: something (odd)"},
    {"number too large", "0:5: execution error: big (99999999999)\n", Outcome::DidNotRun, 1,
     "0:5: execution error: big (99999999999)"},
    {"nothing printed", "", Outcome::DidNotRun, 1, "osascript ended with status 1."},
};

// Every row is read with exit status 1, which is where the fallback number and the "status 1"
// sentence in the table come from.
TEST(ReadOsascriptError, TellsWhatRanFromWhatWasPrinted) {
  for (const ErrorCase& c : kErrorCases) {
    // Labels each failure with the row's name, since the loop shares a single test.
    SCOPED_TRACE(c.label);
    const platform::ScriptResult result = platform::readOsascriptError(c.standardError, 1);
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(result.errorNumber, c.number);
    EXPECT_EQ(result.errorMessage, c.message);
  }
}

}  // namespace
