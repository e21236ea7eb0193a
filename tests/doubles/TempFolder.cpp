#include "doubles/TempFolder.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <set>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace doubles {
namespace {

std::timed_mutex liveMutex;

// Never destroyed: the watchdog may reach for it while the binary ends.
std::set<fs::path>& live() {
  static auto* folders = new std::set<fs::path>;
  return *folders;
}

}  // namespace

TempFolder::TempFolder(const std::string& prefix, const fs::path& parent) {
  std::string pattern = (parent / (prefix + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
  path = fs::canonical(pattern);
  const std::lock_guard lock(liveMutex);
  live().insert(path);
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  fs::remove_all(path, ignored);
  const std::lock_guard lock(liveMutex);
  live().erase(path);
}

void removeEveryTempFolder() {
  // A test stuck while it made or removed one (on a mount that hangs, say) holds
  // the lock: the folders are left then, rather than the binary never ending.
  const std::unique_lock lock(liveMutex, std::chrono::seconds(1));
  if (!lock) return;
  for (const fs::path& folder : live()) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
}

namespace {

// Every folder from "/" down to `folder` lets others pass.
bool everyUserCanPass(const fs::path& folder) {
  for (fs::path step = folder;; step = step.parent_path()) {
    struct stat status {};
    if (stat(step.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || (status.st_mode & S_IXOTH) == 0)
      return false;
    if (step == step.root_path()) return true;
  }
}

}  // namespace

std::optional<fs::path> tempParentEveryUserCanEnter() {
  std::vector<fs::path> candidates;
  std::error_code ec;
  if (const fs::path tmp = fs::temp_directory_path(ec); !ec) candidates.push_back(tmp);
  candidates.insert(candidates.end(), {"/tmp", "/var/tmp"});
  return tempParentEveryUserCanEnter(candidates);
}

std::optional<fs::path> tempParentEveryUserCanEnter(const std::vector<fs::path>& candidates) {
  std::error_code ec;
  for (const auto& candidate : candidates) {
    const fs::path folder = fs::canonical(candidate, ec);
    if (!ec && everyUserCanPass(folder)) return folder;
  }
  return std::nullopt;
}

void openToEveryUser(const fs::path& folder) {
  using fs::perms;
  const perms forFolders = perms::owner_all | perms::group_read | perms::group_exec |
                           perms::others_read | perms::others_exec;
  const perms forFiles = perms::owner_read | perms::owner_write | perms::group_read | perms::others_read;
  fs::permissions(folder, forFolders);
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_symlink()) continue;
    fs::permissions(entry.path(), entry.is_directory() ? forFolders : forFiles);
  }
}

}  // namespace doubles
