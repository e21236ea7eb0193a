#include "removal/Gathering.h"

namespace removal {

void appendIfExists(RemovalList& files, const platform::FileItem& item) {
  if (!item.isAbsent() && item.exists()) files.push_back(item);
}

void gatherFixedLocation(RemovalList& files, const platform::FileSystem& fs,
                         const FixedLocation& location) {
  platform::FileItem item = fs.standardFolder(location.folder);
  // Looking inside an absent folder raises; only the last lookup may come up empty.
  for (const auto& name : location.names) item = item.child(name);
  appendIfExists(files, item);
}

}  // namespace removal
