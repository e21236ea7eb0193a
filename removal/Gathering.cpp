/*
 * Implements the gathering moves that fill a removal list with file items found on disk. Each
 * function starts from a standard folder, walks child names, and appends items whose entries
 * exist, keeping lookup and table order. Whether a missing or absent folder raises or ends the
 * move quietly depends on the guards before each lookup.
 */
#include "removal/Gathering.h"

#include "removal/Text.h"

namespace removal {

void appendIfExists(RemovalList& files, const platform::FileItem& item) {
  // isAbsent is tested first, so exists is only asked of an item the lookup actually yielded.
  if (!item.isAbsent() && item.exists()) files.push_back(item);
}

void gatherFixedLocation(RemovalList& files, const platform::FileSystem& fs,
                         const FixedLocation& location) {
  platform::FileItem item = fs.standardFolder(location.folder);
  // Looking inside an absent folder raises; only the last lookup may come up empty.
  for (const auto& name : location.names) item = item.child(name);
  appendIfExists(files, item);
}

void gatherApplicationBundles(RemovalList& files, const platform::FileSystem& fs,
                              std::span<const char* const> products) {
  // Each table entry is copied into a std::string so that the bundle name can be built from it.
  for (const std::string name : products) {
    platform::FileItem bundle = fs.standardFolder(platform::StandardFolder::Applications)
                                    .child(applicationBundleName(name));
    if (bundle.exists()) files.push_back(bundle);
  }
}

void gatherPreferenceItems(RemovalList& files, const platform::FileSystem& fs,
                           const std::string& prefix) {
  platform::FileItem preferences = fs.standardFolder(platform::StandardFolder::UserPreferences);
  if (preferences.isAbsent() || !preferences.exists()) return;
  preferences.forEachChild([&](const platform::FileItem& entry) {
    // Letter case is ignored for ASCII only: prefix "abc." matches "ABC.plist" but not
    // "xabc.plist".
    if (beginsWithIgnoringAsciiCase(entry.name(), prefix)) files.push_back(entry);
  });
}

void gatherGuardedFolder(RemovalList& files, const platform::FileSystem& fs,
                         const GuardedFolder& guarded) {
  platform::FileItem parent = fs.standardFolder(guarded.folder);
  for (const auto& name : guarded.pathToParent) parent = parent.child(name);
  // Returning here appends nothing from this folder and raises nothing.
  if (parent.isAbsent() || !parent.exists()) return;
  for (const auto& name : guarded.items) {
    // What goes in is a second lookup of the name, not the item just tested.
    if (parent.child(name).exists()) files.push_back(parent.child(name));
  }
}

}  // namespace removal
