#pragma once
// A folder of the test's own under the temporary folder (or `parent`), named
// from `prefix` and made unique, and removed with all it holds however the
// test ends.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace doubles {

struct TempFolder {
  explicit TempFolder(const std::string& prefix = "lexora-test",
                      const std::filesystem::path& parent = std::filesystem::temp_directory_path());
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::filesystem::path path;  // canonical: no link on the way to it
};

// The first of the temporary folder, /tmp and /var/tmp that every user can pass
// through on the way down from "/"; none when no such folder is there. A test
// that acts as another user id lays out what that id must reach under it: the
// caller's temporary folder may be private to the caller.
std::optional<std::filesystem::path> tempParentEveryUserCanEnter();

// The first of `candidates` that every user can pass through so.
std::optional<std::filesystem::path> tempParentEveryUserCanEnter(
    const std::vector<std::filesystem::path>& candidates);

// Sets the modes of `folder` and all under it, links aside, whatever the umask
// made them: every user may read and pass through, only the owner may change.
void openToEveryUser(const std::filesystem::path& folder);

// Removes the folder of every TempFolder still alive: for the watchdog, which
// ends a stuck test without going back through the test to its destructors.
void removeEveryTempFolder();

}  // namespace doubles
