// The second family's routine: six processes, the applications and shared
// folder, the spelling and speech components, the settings, the hand-over.

#include "removal/Remover.h"
#include "removal/TolvaneProducts.h"

namespace removal {
namespace {

constexpr const char* kRoutine = "frmMain.UninstallTolvane";

}  // namespace

void Remover::UninstallTolvane(bool uninstallApp, bool deleteSettings) {
  try {
    Gathering gathering;
    RemovalList& files = gathering.files;
    const auto products = tolvaneProductTable();
    const platform::FileSystem& fs = services_.files;

    if (uninstallApp) {
      for (const char* id : kTolvaneProcessIDs) KillProcessWithID(id);

      gatheringStep(gathering, kRoutine, 1, [&] { gatherApplicationBundles(files, fs, products); });
      gatheringStep(gathering, kRoutine, 2,
                    [&] { gatherFixedLocation(files, fs, kSharedSupportFolder); });
      for (const GuardedFolder& component : kTolvaneComponents)
        gatheringStep(gathering, kRoutine, component.step,
                      [&] { gatherGuardedFolder(files, fs, component); });
    }

    if (deleteSettings) {
      // Outside every step: a shell that cannot run this ends the routine unprotected.
      services_.shell.execute(kKillPreferencesDaemon);
      gatheringStep(gathering, kRoutine, 8,
                    [&] { gatherPreferenceItems(files, fs, kTolvanePreferencePrefix); });
      gatheringStep(gathering, kRoutine, 9,
                    [&] { gatherFixedLocation(files, fs, kTolvaneDataFolder); });
      gatheringStep(gathering, kRoutine, 10,
                    [&] { gatherFixedLocation(files, fs, kTolvaneGroupContainer); });
    }

    RemoveTheseFiles(files, uninstallApp, deleteSettings, gathering.lookedEverywhere);
  } catch (...) {
    logCaughtError(services_.log, kRoutine);
  }
}

}  // namespace removal
