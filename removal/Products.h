#pragma once
// The fixed names of the main family: product tables, identifiers, folders.

#include <span>
#include <string>
#include <vector>

#include "removal/Locations.h"

namespace removal {

// The product word that fills every "{0}", in every build.
inline constexpr const char* kProductWord = "Lexora";

inline constexpr const char* kOstrelPrefix = "rid.ovazuvivavevav.";
inline constexpr const char* kKillPreferencesDaemon = "killall cfprefsd";
inline constexpr const char* kResetPrivacyCommand = "tccutil reset All ";

// Main family (table A) and its two-product variant (table B), in removal order.
std::span<const char* const> productTable(bool mainFamily);

// "Lexora Plus" -> "LexoraPlus": only blanks go, case and all else stay.
std::string nameWithoutBlanks(const std::string& productName);
// "rid.ovazuvivavevav." + the name without blanks.
std::string productBundleID(const std::string& productName);
// The name as it stands, blanks kept, + ".app".
std::string applicationBundleName(const std::string& productName);

extern const FixedLocation kSharedSupportFolder;  // /Library/Application Support/Ostrel Software
extern const FixedLocation kSpeechFolder;         // /Library/Speech/Ostrel Software
extern const FixedLocation kGroupContainer;       // ~/Library/Group Containers/group.rid...

// Per-user data folders of a product in ~/Library/Application Support, in the
// order they are looked for: the identifier form, then the bare name.
std::vector<std::string> dataFolderNames(const std::string& productName);

// Replaces every "{0}" of a catalogue text with the product word.
std::string withProductWord(std::string text);

}  // namespace removal
