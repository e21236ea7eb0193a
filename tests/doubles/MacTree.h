#pragma once
// A Mac's folder layout in a temporary folder: "/" is <tmp>/root and the user's
// home is <tmp>/root/Users/me. Paths given to it are written as on the Mac:
// "/Applications/Lexora.app", "~/Library/Preferences/x.plist".

#include <filesystem>
#include <string>
#include <vector>

#include "doubles/TempFolder.h"
#include "platform/RealFileSystem.h"

namespace doubles {

class MacTree {
 public:
  // Lays out the standard folders (all but Speech and Group Containers), in a
  // temporary folder of its own under `parent`.
  explicit MacTree(const std::filesystem::path& parent = std::filesystem::temp_directory_path());
  MacTree(const MacTree&) = delete;
  MacTree& operator=(const MacTree&) = delete;

  std::filesystem::path at(const std::string& macPath) const;
  void file(const std::string& macPath) const;
  void folder(const std::string& macPath) const;
  void link(const std::string& macPath, const std::filesystem::path& target) const;
  bool has(const std::string& macPath) const;  // the entry itself, links not followed
  // Those of `macPaths` that are there, in their order.
  std::vector<std::string> present(const std::vector<std::string>& macPaths) const;
  // A real path back in the Mac's spelling ("/..." or "~/...").
  std::string mac(const std::string& realPath) const;
  std::vector<std::string> mac(const std::vector<std::string>& realPaths) const;

  const std::filesystem::path& base() const { return tmp_.path; }
  const platform::RealFileSystem& fs() const { return fs_; }

 private:
  TempFolder tmp_;
  std::filesystem::path root_;
  std::filesystem::path home_;
  platform::RealFileSystem fs_;
};

}  // namespace doubles
