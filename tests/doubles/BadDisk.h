#pragma once
// A folder on a disk going bad: it opens, but reading its entries fails with
// an I/O error. No permission can stand in for that; a small file system of
// the test's own, mounted where only one thread sees it, can.

#include <filesystem>
#include <functional>

namespace doubles {

// Runs `work` on a thread of its own in whose view `folder` is such a folder;
// the rest of the process, and the machine, see the folder as it was. False,
// with nothing run, where this process may not mount (it is not root).
bool runOverBadDisk(const std::filesystem::path& folder, const std::function<void()>& work);

}  // namespace doubles
