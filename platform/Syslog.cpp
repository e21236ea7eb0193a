/*
 * Sends each line to syslog at notice priority, then to standard error.
 */
#include <syslog.h>

#include <iostream>

#include "platform/SystemLog.h"

namespace platform {

void Syslog::write(const std::string& line) {
  syslog(LOG_NOTICE, "%s", line.c_str());
  std::cerr << line << std::endl;
}

}  // namespace platform
