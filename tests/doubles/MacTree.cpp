/*
 * Maps Mac-spelled paths onto a temporary tree and back: at() sends "/x" to <root>/x and "~/x" to
 * <home>/x, the helpers create or test entries through it, and mac() turns real paths back.
 * Members are built in order, so the temporary folder exists before root and home are derived from
 * it.
 */
#include "doubles/MacTree.h"

#include <fstream>

namespace fs = std::filesystem;

namespace doubles {

MacTree::MacTree(const fs::path& parent)
    : tmp_("lexora-test", parent),
      root_(base() / "root"),
      home_(root_ / "Users" / "me"),
      fs_(root_, home_) {
  for (const char* f : {"/Applications", "/Library/Application Support", "~/Library/Preferences",
                        "~/Library/Application Support"})
    folder(f);
}

fs::path MacTree::at(const std::string& macPath) const {
  // A prefix test; any other path has its first character, the leading slash, cut off.
  if (macPath.rfind("~/", 0) == 0) return home_ / macPath.substr(2);
  return root_ / macPath.substr(1);
}

void MacTree::file(const std::string& macPath) const {
  fs::create_directories(at(macPath).parent_path());
  std::ofstream(at(macPath)) << "x";
}

void MacTree::folder(const std::string& macPath) const { fs::create_directories(at(macPath)); }

void MacTree::link(const std::string& macPath, const fs::path& target) const {
  fs::create_directories(at(macPath).parent_path());
  fs::create_symlink(target, at(macPath));
}

bool MacTree::has(const std::string& macPath) const {
  std::error_code ec;
  return fs::exists(fs::symlink_status(at(macPath), ec));
}

std::vector<std::string> MacTree::present(const std::vector<std::string>& macPaths) const {
  std::vector<std::string> there;
  for (const auto& p : macPaths)
    if (has(p)) there.push_back(p);
  return there;
}

std::string MacTree::mac(const std::string& realPath) const {
  const std::string home = home_.string() + "/";
  const std::string root = root_.string();
  // Home is tried first since it lies under root, so <root>/Users/me/a gives "~/a"; the trailing
  // slash keeps <root>/Users/meX out.
  if (realPath.rfind(home, 0) == 0) return "~/" + realPath.substr(home.size());
  if (realPath.rfind(root, 0) == 0) return realPath.substr(root.size());
  return realPath;
}

std::vector<std::string> MacTree::mac(const std::vector<std::string>& realPaths) const {
  std::vector<std::string> out;
  for (const auto& p : realPaths) out.push_back(mac(p));
  return out;
}

}  // namespace doubles
