#pragma once
// What the system's AppleScript interpreter says on its standard error when a
// script fails, read into the outcome the removal routines act on.

#include <string_view>

#include "platform/AppleScript.h"

namespace platform {

// `standardError` as `osascript` printed it, ending with status `exitStatus`
// (not 0). It reads "<start>:<end>: execution error: <message> (<number>)" or
// "... syntax error: ...". A positive number after "execution error" is the
// status of a shell command that ran: CommandFailed. Anything else, a refused
// prompt (-128) and a syntax error (-2741) among them, means nothing ran:
// DidNotRun with that number and message. Text in no known form also means
// nothing ran, with the exit status and the text's first line.
ScriptResult readOsascriptError(std::string_view standardError, int exitStatus);

}  // namespace platform
