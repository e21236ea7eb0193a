/*
 * Holds the main family's product tables and fixed locations, and derives per-product names from a
 * product name. Bundle identifiers and data folder names use the name with its blanks removed,
 * while the application bundle name keeps the blanks.
 */
#include "removal/Products.h"

#include <array>

#include "removal/Text.h"

namespace removal {
namespace {

constexpr std::array<const char*, 13> kTableA = {
    "Lexora",  "Lexora Plus", "Lexora SE", "Snapwell", "Hueglass",
    "Formix",  "Linegate",    "Inkpath",   "Tonaly",   "Mindloom",
    "Pagerly", "Rettel engelska", "Rettel svenska",
};

constexpr std::array<const char*, 2> kTableB = {"Penbright", "Penbright Web"};

}  // namespace

const FixedLocation kSharedSupportFolder{platform::StandardFolder::SharedApplicationSupport,
                                         {"Ostrel Software"}};
const FixedLocation kSpeechFolder{platform::StandardFolder::SharedLibrary,
                                  {"Speech", "Ostrel Software"}};
const FixedLocation kGroupContainer{platform::StandardFolder::UserLibrary,
                                    {"Group Containers", "group.rid.ovazuvivavevav.ostrel"}};

std::span<const char* const> productTable(bool mainFamily) {
  // Both arrays have static storage, so the returned span stays valid for the whole run.
  if (mainFamily) return kTableA;
  return kTableB;
}

std::string nameWithoutBlanks(const std::string& productName) {
  // Only the space character goes: "A b C" gives "AbC", while tabs and letter case stay.
  return replaceAll(productName, " ", "");
}

std::string productBundleID(const std::string& productName) {
  return kOstrelPrefix + nameWithoutBlanks(productName);
}

std::string applicationBundleName(const std::string& productName) { return productName + ".app"; }

// For a name "A B", the list is the prefix followed by "AB", then "AB" alone.
std::vector<std::string> dataFolderNames(const std::string& productName) {
  return {productBundleID(productName), nameWithoutBlanks(productName)};
}

std::string withProductWord(std::string text) {
  // Every occurrence is replaced, so "{0} and {0}" receives the product word twice.
  return replaceAll(std::move(text), "{0}", kProductWord);
}

}  // namespace removal
