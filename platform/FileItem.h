#pragma once
// A reference to a file or folder by path. A lookup yields either an item (whose
// entry may or may not exist) or an absent item; using an absent item raises
// NilObjectError, as the removal routines expect.

#include <filesystem>
#include <functional>
#include <string>

namespace platform {

class FileSystem;

class FileItem {
 public:
  FileItem() = default;  // absent
  FileItem(const FileSystem* fs, std::filesystem::path path)
      : fs_(fs), path_(std::move(path)) {}

  bool isAbsent() const { return fs_ == nullptr; }

  // Existence of the entry itself: a symbolic link exists even when dangling.
  bool exists() const;
  std::string name() const;
  std::string nativePath() const;
  // Child by name; absent when this item is not a folder that can be entered.
  FileItem child(const std::string& name) const;
  // Direct entries, files and folders alike, in the order the listing yields them.
  void forEachChild(const std::function<void(const FileItem&)>& visit) const;

  const std::filesystem::path& path() const { return path_; }

 private:
  const FileSystem& fs() const;
  const FileSystem* fs_ = nullptr;
  std::filesystem::path path_;
};

enum class StandardFolder {
  Applications,              // /Applications
  SharedApplicationSupport,  // /Library/Application Support
  SharedLibrary,             // /Library
  UserLibrary,               // ~/Library
  UserPreferences,           // ~/Library/Preferences
  UserApplicationSupport,    // ~/Library/Application Support
};

// The seam to the disk. Items only carry a path; every question about them is
// asked here, so a test can put a decorator in between and make any answer fail.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Absent when the folder does not exist.
  virtual FileItem standardFolder(StandardFolder which) const = 0;
  virtual bool exists(const FileItem& item) const = 0;
  virtual FileItem child(const FileItem& parent, const std::string& name) const = 0;
  virtual void forEachChild(const FileItem& folder,
                            const std::function<void(const FileItem&)>& visit) const = 0;
};

}  // namespace platform
