#pragma once
// How the product tables name places on disk: a standard folder, then names.

#include <string>
#include <vector>

#include "platform/FileItem.h"

namespace removal {

// A fixed item reached from a standard folder through a chain of child names.
struct FixedLocation {
  platform::StandardFolder folder;
  std::vector<std::string> names;
};

// Items tested one by one inside a parent folder that may quietly be missing.
struct GuardedFolder {
  int step;  // the gathering step's label
  platform::StandardFolder folder;
  std::vector<std::string> pathToParent;
  std::vector<std::string> items;
};

}  // namespace removal
