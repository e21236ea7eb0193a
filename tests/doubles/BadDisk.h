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
// once the work has run; else why it has not. A machine that allows no such
// mount (the process is not root, has no mount namespace or no /dev/fuse) is
// only a reason. A disk that mounts but does not fail as it should, before the
// work is run, fails the test too: a test that skipped then would check nothing.
std::string runOverBadDisk(const std::filesystem::path& folder, const std::function<void()>& work);

}  // namespace doubles
