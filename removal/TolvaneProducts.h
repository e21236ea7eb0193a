#pragma once
// The fixed names of the second family, Tolvane.

#include <array>
#include <span>
#include <string>
#include <vector>

#include "removal/Products.h"

namespace removal {

// Products whose application bundles go; only their bundles use the names.
std::span<const char* const> tolvaneProductTable();

// Processes ended, in this order. Tonaly has none of its own.
extern const std::array<const char*, 6> kTolvaneProcessIDs;

// Spelling services, their containers and script folders, the synthesizer and
// the voices, in gathering order.
extern const std::array<GuardedFolder, 5> kTolvaneComponents;

inline constexpr const char* kTolvanePreferencePrefix = "no.quendal.Tolvane.";
extern const FixedLocation kTolvaneDataFolder;      // ~/Library/Application Support/no.quendal.Tolvane
extern const FixedLocation kTolvaneGroupContainer;  // ~/Library/Group Containers/Q7TZK2MV4R.no.quendal

}  // namespace removal
