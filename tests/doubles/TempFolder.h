#pragma once
// A folder of the test's own under the temporary folder, named from `prefix`
// and made unique, and removed with all it holds however the test ends.

#include <filesystem>
#include <string>

namespace doubles {

struct TempFolder {
  explicit TempFolder(const std::string& prefix = "lexora-test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::filesystem::path path;  // canonical: no link on the way to it
};

// Removes the folder of every TempFolder still alive: for the watchdog, which
// ends a stuck test without going back through the test to its destructors.
void removeEveryTempFolder();

}  // namespace doubles
