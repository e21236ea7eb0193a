#pragma once
// Small moves that every gathering step is made of.

#include <span>
#include <string>
#include <vector>

#include "platform/FileItem.h"
#include "removal/Products.h"

namespace removal {

using RemovalList = std::vector<platform::FileItem>;

// Appends the item when the lookup yielded one and its entry exists now.
void appendIfExists(RemovalList& files, const platform::FileItem& item);

// Follows the location's names from its standard folder and appends the last
// item when it exists. An absent folder on the way raises NilObjectError.
void gatherFixedLocation(RemovalList& files, const platform::FileSystem& fs,
                         const FixedLocation& location);

// Each product's "<name>.app" in the applications folder, in table order. A
// missing applications folder raises.
void gatherApplicationBundles(RemovalList& files, const platform::FileSystem& fs,
                              std::span<const char* const> products);

// Every entry of the user's Preferences folder whose name begins with `prefix`,
// letter case ignored; subfolders are not entered. No Preferences folder: nothing.
void gatherPreferenceItems(RemovalList& files, const platform::FileSystem& fs,
                           const std::string& prefix);

// The guarded folder's items that exist, in table order. A parent folder that
// is absent or missing ends it quietly; an absent folder on the way to the
// parent, or an item lookup that yields no item, raises.
void gatherGuardedFolder(RemovalList& files, const platform::FileSystem& fs,
                         const GuardedFolder& guarded);

}  // namespace removal
