#pragma once
// Errors carry a number and a message, so a catch-all can write one log line
// of the form "<where> Error (<number>): <message>".

#include <stdexcept>
#include <string>

namespace platform {

class PlatformError : public std::runtime_error {
 public:
  PlatformError(int number, const std::string& message)
      : std::runtime_error(message), number_(number) {}
  int number() const { return number_; }

 private:
  int number_;
};

// Raised when an absent object (an absent file item, say) is used.
class NilObjectError : public PlatformError {
 public:
  static constexpr int kNumber = 1;
  NilObjectError() : PlatformError(kNumber, "An absent object was used") {}
};

}  // namespace platform
