#pragma once

#include <string>

#include "platform/SystemLog.h"

namespace removal {

// Writes "<where> Error (<number>): <message>" for the exception being handled.
// Call only from inside a catch block. Whatever the log itself raises goes on up.
void logCaughtError(platform::SystemLog& log, const std::string& where);

}  // namespace removal
