#pragma once
// The disk through std::filesystem. The system-wide root and the user's home are
// given, so tests can lay a whole Mac out under a temporary folder.

#include <filesystem>
#include <optional>

#include "platform/FileItem.h"

namespace platform {

class RealFileSystem : public FileSystem {
 public:
  // Without a home folder the user's standard folders yield no file item; the
  // system-wide ones are there as ever.
  RealFileSystem(std::filesystem::path root, std::optional<std::filesystem::path> home);

  // "/" and the user's home folder: HOME, else the password database, else none
  // (a user id with no account, as containers run).
  static RealFileSystem forCurrentUser();

  FileItem standardFolder(StandardFolder which) const override;
  bool exists(const FileItem& item) const override;
  FileItem child(const FileItem& parent, const std::string& name) const override;
  void forEachChild(const FileItem& folder,
                    const std::function<void(const FileItem&)>& visit) const override;

 private:
  std::filesystem::path root_;
  std::optional<std::filesystem::path> home_;
};

}  // namespace platform
