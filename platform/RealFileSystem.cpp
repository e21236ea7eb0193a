#include "platform/RealFileSystem.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "platform/Errors.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

struct FolderLocation {
  StandardFolder which;
  bool inHome;
  const char* relative;
};

constexpr FolderLocation kStandardFolders[] = {
    {StandardFolder::Applications, false, "Applications"},
    {StandardFolder::SharedApplicationSupport, false, "Library/Application Support"},
    {StandardFolder::SharedLibrary, false, "Library"},
    {StandardFolder::UserLibrary, true, "Library"},
    {StandardFolder::UserPreferences, true, "Library/Preferences"},
    {StandardFolder::UserApplicationSupport, true, "Library/Application Support"},
};

[[noreturn]] void raise(const std::error_code& ec, const fs::path& path) {
  throw PlatformError(ec.value(), ec.message() + ": " + path.string());
}

bool isEnterableFolder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);  // follows links: folders on the way are followed
}

// A name that would step out of its parent is no child of it.
bool isPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

fs::path homeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr)
    return pw->pw_dir;
  throw PlatformError(ENOENT, "The user's home folder cannot be found");
}

}  // namespace

RealFileSystem::RealFileSystem(fs::path root, fs::path home)
    : root_(fs::absolute(std::move(root))), home_(fs::absolute(std::move(home))) {}

RealFileSystem RealFileSystem::forCurrentUser() { return RealFileSystem("/", homeFolder()); }

FileItem RealFileSystem::standardFolder(StandardFolder which) const {
  for (const auto& location : kStandardFolders) {
    if (location.which != which) continue;
    fs::path path = (location.inHome ? home_ : root_) / location.relative;
    if (!isEnterableFolder(path)) return {};
    return {this, path};
  }
  return {};
}

bool RealFileSystem::exists(const FileItem& item) const {
  std::error_code ec;
  // The entry's own status: a link is there even when what it points at is not.
  fs::file_status status = fs::symlink_status(item.path(), ec);
  if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory)
    raise(ec, item.path());  // unknown is not "gone": never report a survivor as removed
  return fs::exists(status);
}

FileItem RealFileSystem::child(const FileItem& parent, const std::string& name) const {
  if (!isPlainName(name) || !isEnterableFolder(parent.path())) return {};
  return {this, parent.path() / name};
}

void RealFileSystem::forEachChild(const FileItem& folder,
                                  const std::function<void(const FileItem&)>& visit) const {
  std::error_code ec;
  fs::directory_iterator it(folder.path(), ec);
  if (ec) raise(ec, folder.path());
  std::vector<fs::path> entries;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    entries.push_back(it->path());
  }
  if (ec) raise(ec, folder.path());
  // Name order, so a run gathers in the same order every time.
  std::sort(entries.begin(), entries.end());
  for (const auto& entry : entries) visit(FileItem(this, entry));
}

}  // namespace platform
