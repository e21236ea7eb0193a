#pragma once

#include <string>

#include "platform/SystemLog.h"

namespace removal {

// "<where> Error (<number>): <message>", the one form of every error line.
std::string errorLine(const std::string& where, int number, const std::string& message);

// Writes "<where> Error (<number>): <message>" for the exception being handled.
// Call only from inside a catch block. Whatever the log itself raises goes on up.
void logCaughtError(platform::SystemLog& log, const std::string& where);

// Whether the exception being handled is the use of an absent object (a folder
// or item that is not there). Call only from inside a catch block.
bool caughtAbsentObject();

}  // namespace removal
