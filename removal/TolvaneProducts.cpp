/*
 * Defines the second family's fixed tables: the products whose bundles go, the process identifiers
 * to end, the guarded component folders, and the data folder and group container locations.
 * Components are tested one by one inside parents that may be missing. The two fixed locations are
 * reached through every named folder on the way.
 */
#include "removal/TolvaneProducts.h"

namespace removal {
namespace {

constexpr std::array<const char*, 2> kTolvaneProducts = {"Tolvane", "Tonaly"};

// This list is shared by the containers and application scripts entries, so both folders are
// searched for the same five names.
const std::vector<std::string> kCorrigoFolders = {
    "no.quendal.Corrigo", "no.quendal.Corrigo-en", "no.quendal.Corrigo-es",
    "no.quendal.Corrigo-fr", "no.quendal.Corrigo-de"};

}  // namespace

// The span views a static array, so it stays valid for the whole run.
std::span<const char* const> tolvaneProductTable() { return kTolvaneProducts; }

// The service bundles join the language with an underscore, their folders with a hyphen.
const std::array<const char*, 6> kTolvaneProcessIDs = {
    "no.quendal.tolvane",    "no.quendal.Corrigo",    "no.quendal.Corrigo_en",
    "no.quendal.Corrigo_es", "no.quendal.Corrigo_fr", "no.quendal.Corrigo_de"};

// Each entry's first number is the label an error line shows as "(<step>)". The parent path is
// walked from the standard folder before any item is tested.
const std::array<GuardedFolder, 5> kTolvaneComponents = {{
    {3, platform::StandardFolder::SharedLibrary, {"Services"},
     {"Corrigo.service", "Corrigo_en.service", "Corrigo_es.service", "Corrigo_fr.service",
      "Corrigo_de.service"}},
    {4, platform::StandardFolder::UserLibrary, {"Containers"}, kCorrigoFolders},
    {5, platform::StandardFolder::UserLibrary, {"Application Scripts"}, kCorrigoFolders},
    {6, platform::StandardFolder::SharedLibrary, {"Speech", "Synthesizers"},
     {"Parlix.SpeechSynthesizer"}},
    {7, platform::StandardFolder::SharedLibrary, {"Speech", "Voices"},
     {"SonmereAudaNB.SpeechVoice", "SonmereAudaNN.SpeechVoice", "SonmereBrixNB.SpeechVoice",
      "SonmereBrixNN.SpeechVoice"}},
}};

// These locations go through gatherFixedLocation, where an absent folder on the way raises, unlike
// the quiet end of a guarded parent.
const FixedLocation kTolvaneDataFolder{platform::StandardFolder::UserApplicationSupport,
                                       {"no.quendal.Tolvane"}};
const FixedLocation kTolvaneGroupContainer{platform::StandardFolder::UserLibrary,
                                           {"Group Containers", "Q7TZK2MV4R.no.quendal"}};

}  // namespace removal
