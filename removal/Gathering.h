#pragma once
// Small moves that every gathering step is made of.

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

}  // namespace removal
