/*
 * Every accessor first calls fs(), which raises NilObjectError for an absent item; names and paths
 * come from the stored path, and everything else is asked of the owning FileSystem.
 */
#include "platform/FileItem.h"

#include "platform/Errors.h"

namespace platform {

const FileSystem& FileItem::fs() const {
  if (fs_ == nullptr) throw NilObjectError();
  return *fs_;
}

bool FileItem::exists() const { return fs().exists(*this); }

std::string FileItem::name() const {
  fs();
  return path_.filename().string();
}

std::string FileItem::nativePath() const {
  fs();
  return path_.string();
}

FileItem FileItem::child(const std::string& name) const { return fs().child(*this, name); }

void FileItem::forEachChild(const std::function<void(const FileItem&)>& visit) const {
  fs().forEachChild(*this, visit);
}

}  // namespace platform
