#pragma once
// A working folder of the test's own. A shell the test starts, or a path that
// faulty quoting turned into a relative one, writes there: never into the build
// folder, where it would outlive the test and fail every later run.

#include <filesystem>

namespace doubles {

class WorkingFolder {
 public:
  // Creates `folder` and works in it until destroyed, then goes back.
  explicit WorkingFolder(std::filesystem::path folder);
  ~WorkingFolder();
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

  const std::filesystem::path& path() const { return folder_; }

 private:
  std::filesystem::path folder_;
  std::filesystem::path previous_;
};

}  // namespace doubles
