/*
 * Formats error lines and classifies the exception being handled by rethrowing it inside a fresh
 * try block.
 */
#include "removal/ErrorLine.h"

#include <exception>

#include "platform/Errors.h"

namespace removal {

std::string errorLine(const std::string& where, int number, const std::string& message) {
  return where + " Error (" + std::to_string(number) + "): " + message;
}

void logCaughtError(platform::SystemLog& log, const std::string& where) {
  // An exception of no known type keeps number 0 and this default message.
  int number = 0;
  std::string message = "Unknown error";
  try {
    // The active exception is rethrown so the clauses below can sort it by type; with none active,
    // std::terminate is called.
    throw;
  } catch (const platform::PlatformError& e) {
    number = e.number();
    message = e.what();
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
  }
  log.write(errorLine(where, number, message));
}

bool caughtAbsentObject() {
  try {
    throw;
  } catch (const platform::NilObjectError&) {
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace removal
