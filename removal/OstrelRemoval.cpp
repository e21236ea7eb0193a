// The main family's routine: process ending, application-side gathering, the
// settings phase, and the hand-over. Step numbers are labels, not order.

#include "removal/Remover.h"

namespace removal {
namespace {

constexpr const char* kRoutine = "frmMain.UninstallOstrel";

}  // namespace

void Remover::UninstallOstrel(bool uninstallApp, bool deleteSettings, bool mainFamily) {
  try {
    Gathering gathering;
    RemovalList& files = gathering.files;
    const auto products = productTable(mainFamily);
    const platform::FileSystem& fs = services_.files;

    if (uninstallApp) {
      for (const std::string name : products) KillProcessWithID(productBundleID(name));

      gatheringStep(gathering, kRoutine, 1, [&] { gatherApplicationBundles(files, fs, products); });
      if (mainFamily) {
        gatheringStep(gathering, kRoutine, 2,
                      [&] { gatherFixedLocation(files, fs, kSharedSupportFolder); });
        gatheringStep(gathering, kRoutine, 3, [&] { gatherFixedLocation(files, fs, kSpeechFolder); });
      }
    }

    if (deleteSettings) OstrelSettingsPhase(gathering, products);

    RemoveTheseFiles(files, uninstallApp, deleteSettings, gathering.lookedEverywhere);
  } catch (...) {
    logCaughtError(services_.log, kRoutine);
  }
}

void Remover::OstrelSettingsPhase(Gathering& gathering, std::span<const char* const> products) {
  RemovalList& files = gathering.files;
  const platform::FileSystem& fs = services_.files;
  // Outside every step: a shell that cannot run this ends the routine unprotected.
  services_.shell.execute(kKillPreferencesDaemon);

  gatheringStep(gathering, kRoutine, 4, [&] { gatherPreferenceItems(files, fs, kOstrelPrefix); });

  // Permissions that could not be reset are as unfinished as files left behind.
  gatheringStep(gathering, kRoutine, 7, [&] {
    for (const std::string name : products)
      services_.shell.execute(kResetPrivacyCommand + productBundleID(name));
  });

  gatheringStep(gathering, kRoutine, 5, [&] {
    for (const std::string name : products) {
      platform::FileItem support =
          fs.standardFolder(platform::StandardFolder::UserApplicationSupport);
      for (const auto& folder : dataFolderNames(name)) appendIfExists(files, support.child(folder));
    }
  });

  gatheringStep(gathering, kRoutine, 6, [&] { gatherFixedLocation(files, fs, kGroupContainer); });
}

}  // namespace removal
