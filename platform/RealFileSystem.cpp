#include "platform/RealFileSystem.h"

#include <dirent.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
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

// Errors that mean "nothing is there": a missing entry, a file where a folder
// should be, or links that never end in anything.
bool meansNothingThere(const std::error_code& ec) {
  return ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory ||
         ec == std::errc::too_many_symbolic_link_levels;
}

// Follows links: folders on the way are followed. A folder that cannot be
// looked at (permission denied, an I/O error, a name too long) raises rather
// than passing for a missing one, so what it may hold is never taken as gone.
bool isEnterableFolder(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (ec && !meansNothingThere(ec)) raise(ec, path);
  return fs::is_directory(status);
}

// A name that would step out of its parent is no child of it.
bool isPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// The names of a folder's direct entries, packed one after another: a folder
// of a hundred thousand entries costs a handful of allocations, not one each.
class EntryNames {
 public:
  void add(const char* name) {
    const size_t length = std::strlen(name);
    ends_.push_back(text_.size() + length);
    text_.append(name, length);
  }

  // Byte-wise name order, as a plain string comparison has it, so a run
  // gathers in the same order every time and on every file system.
  std::vector<std::string_view> inNameOrder() const {
    std::vector<std::string_view> names;
    names.reserve(ends_.size());
    size_t start = 0;
    for (const size_t end : ends_) {
      names.emplace_back(text_.data() + start, end - start);
      start = end;
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string text_;
  std::vector<size_t> ends_;
};

// Takes errno's value before anything else can change it.
[[noreturn]] void raiseListingError(int number, const std::string& folder) {
  raise(std::error_code(number, std::generic_category()), folder);
}

// Every entry but "." and "..", links included and not followed. Read with
// readdir rather than a directory_iterator, which would build (and split into
// components) a full path per entry only for it to be thrown away.
EntryNames listEntryNames(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) raiseListingError(errno, folder);
  const std::unique_ptr<DIR, int (*)(DIR*)> closer(dir, closedir);
  EntryNames names;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir);
    if (entry == nullptr) {
      if (errno != 0) raiseListingError(errno, folder);
      return names;
    }
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    names.add(name);
  }
}

std::optional<fs::path> homeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  const passwd* pw = getpwuid(getuid());
  if (pw != nullptr && pw->pw_dir != nullptr && *pw->pw_dir != '\0') return pw->pw_dir;
  return std::nullopt;
}

}  // namespace

RealFileSystem::RealFileSystem(fs::path root, std::optional<fs::path> home)
    : root_(fs::absolute(std::move(root))) {
  if (home) home_ = fs::absolute(std::move(*home));
}

RealFileSystem RealFileSystem::forCurrentUser() { return RealFileSystem("/", homeFolder()); }

FileItem RealFileSystem::standardFolder(StandardFolder which) const {
  for (const auto& location : kStandardFolders) {
    if (location.which != which) continue;
    if (location.inHome && !home_) return {};
    fs::path path = (location.inHome ? *home_ : root_) / location.relative;
    if (!isEnterableFolder(path)) return {};
    return {this, path};
  }
  return {};
}

bool RealFileSystem::exists(const FileItem& item) const {
  std::error_code ec;
  // The entry's own status: a link is there even when what it points at is not.
  fs::file_status status = fs::symlink_status(item.path(), ec);
  if (ec && !meansNothingThere(ec))
    raise(ec, item.path());  // unknown is not "gone": never report a survivor as removed
  return fs::exists(status);
}

FileItem RealFileSystem::child(const FileItem& parent, const std::string& name) const {
  if (!isPlainName(name) || !isEnterableFolder(parent.path())) return {};
  return {this, parent.path() / name};
}

void RealFileSystem::forEachChild(const FileItem& folder,
                                  const std::function<void(const FileItem&)>& visit) const {
  std::string path = folder.path().native();
  const EntryNames names = listEntryNames(path);
  if (!path.empty() && path.back() != '/') path += '/';
  const size_t nameStart = path.size();
  for (const std::string_view name : names.inNameOrder()) {
    path.resize(nameStart);
    path += name;
    visit(FileItem(this, path));
  }
}

}  // namespace platform
