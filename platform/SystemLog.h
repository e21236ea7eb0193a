#pragma once
// The system log: one line a call.

#include <string>

namespace platform {

class SystemLog {
 public:
  virtual ~SystemLog() = default;
  virtual void write(const std::string& line) = 0;
};

// syslog(3), and the same line on standard error so a terminal shows it too.
class Syslog : public SystemLog {
 public:
  void write(const std::string& line) override;
};

}  // namespace platform
