// The main family's routine: process ending, application-side gathering, the
// settings phase, and the hand-over. Step numbers are labels, not order.

#include "removal/Remover.h"

namespace removal {
namespace {

constexpr const char* kRoutine = "frmMain.UninstallOstrel";

}  // namespace

void Remover::UninstallOstrel(bool uninstallApp, bool deleteSettings, bool mainFamily) {
  try {
    RemovalList files;
    const auto products = productTable(mainFamily);
    const platform::FileSystem& fs = services_.files;
    bool lookedEverywhere = true;

    if (uninstallApp) {
      for (const std::string name : products) KillProcessWithID(productBundleID(name));

      lookedEverywhere &=
          gatheringStep(kRoutine, 1, [&] { gatherApplicationBundles(files, fs, products); });
      if (mainFamily) {
        lookedEverywhere &=
            gatheringStep(kRoutine, 2, [&] { gatherFixedLocation(files, fs, kSharedSupportFolder); });
        lookedEverywhere &=
            gatheringStep(kRoutine, 3, [&] { gatherFixedLocation(files, fs, kSpeechFolder); });
      }
    }

    if (deleteSettings) lookedEverywhere &= OstrelSettingsPhase(files, products);

    RemoveTheseFiles(files, uninstallApp, deleteSettings, lookedEverywhere);
  } catch (...) {
    logCaughtError(services_.log, kRoutine);
  }
}

bool Remover::OstrelSettingsPhase(RemovalList& files, std::span<const char* const> products) {
  const platform::FileSystem& fs = services_.files;
  // Outside every step: a shell that cannot run this ends the routine unprotected.
  services_.shell.execute(kKillPreferencesDaemon);

  bool lookedEverywhere =
      gatheringStep(kRoutine, 4, [&] { gatherPreferenceItems(files, fs, kOstrelPrefix); });

  // Permissions that could not be reset are as unfinished as files left behind.
  lookedEverywhere &= gatheringStep(kRoutine, 7, [&] {
    for (const std::string name : products)
      services_.shell.execute(kResetPrivacyCommand + productBundleID(name));
  });

  lookedEverywhere &= gatheringStep(kRoutine, 5, [&] {
    for (const std::string name : products) {
      platform::FileItem support =
          fs.standardFolder(platform::StandardFolder::UserApplicationSupport);
      for (const auto& folder : dataFolderNames(name)) appendIfExists(files, support.child(folder));
    }
  });

  lookedEverywhere &=
      gatheringStep(kRoutine, 6, [&] { gatherFixedLocation(files, fs, kGroupContainer); });
  return lookedEverywhere;
}

}  // namespace removal
