#include "doubles/TempFolder.h"

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <set>
#include <stdexcept>
#include <system_error>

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

TempFolder::TempFolder(const std::string& prefix) {
  std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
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

}  // namespace doubles
