#pragma once
// A folder on a disk going bad: it opens, but reading its entries fails with
// an I/O error. No permission can stand in for that; a small file system of
// the test's own, mounted where only one thread sees it, can.

#include <filesystem>
#include <functional>
#include <string>

namespace doubles {

// Runs `work` on a thread of its own in whose view `folder` is such a folder;
// the rest of the process, and the machine, see the folder as it was. Empty
// once the work has run; else why it has not. A machine that refuses such a
// mount (the process is not root, may make no mount namespace, has no /dev/fuse
// or no FUSE in its kernel) is only a reason, which says what it lacks. Any
// other failure to mount, or a disk that mounts but does not fail as it should,
// fails the test too: a test that skipped then would check nothing.
std::string runOverBadDisk(const std::filesystem::path& folder, const std::function<void()>& work);

}  // namespace doubles
