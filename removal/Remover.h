#pragma once
// The removal routines: end the family's processes, gather what is to go, delete
// it in one script, verify, and report. Every routine catches its own errors and
// writes one log line for each; the user only ever sees the result report.

#include <string>
#include <vector>

#include "platform/Services.h"
#include "removal/Edition.h"
#include "removal/ErrorLine.h"
#include "removal/Gathering.h"
#include "removal/Products.h"
#include "removal/ResultReport.h"

namespace removal {

class Remover : public FamilyRoutines {
 public:
  Remover(platform::Services services, ResultReport& report, BuildEdition edition);

  void UninstallOstrel(bool uninstallApp, bool deleteSettings, bool mainFamily) override;
  void UninstallTolvane(bool uninstallApp, bool deleteSettings) override;

  // Deletes, verifies, then shows success (and closes the window) or the
  // incomplete alert, whose "Retry" reruns the edition's routine. A gathering
  // that could not look everywhere (`lookedEverywhere` false) is incomplete
  // whatever the verification finds: what it never saw may still be there.
  // Virtual so that a test can see the list exactly as it is handed over.
  virtual void RemoveTheseFiles(const RemovalList& files, bool uninstallApp, bool deleteSettings,
                                bool lookedEverywhere = true);
  // One script of `rm -rf` commands for every listed item that still exists.
  void DeleteAllUsingShell(const RemovalList& files, bool withAdminPrivileges);
  // Kills the first running process whose bundle identifier equals `bundleID`,
  // ignoring letter case.
  void KillProcessWithID(const std::string& bundleID);

 private:
  // What one run has gathered so far, and whether every step could look
  // everywhere it had to.
  struct Gathering {
    RemovalList files;
    bool lookedEverywhere = true;
  };

  void OstrelSettingsPhase(Gathering& gathering, std::span<const char* const> products);

  // Runs one gathering step; an error is logged under "<routine> (<step>)" and
  // the routine goes on with its next step. A step that failed for any reason
  // but an absent folder or item (which only means nothing is there) leaves
  // the run not having looked everywhere.
  template <class Body>
  void gatheringStep(Gathering& gathering, const char* routine, int step, Body&& body);

  platform::Services services_;
  ResultReport& report_;
  BuildEdition edition_;
};

template <class Body>
void Remover::gatheringStep(Gathering& gathering, const char* routine, int step, Body&& body) {
  try {
    body();
  } catch (...) {
    logCaughtError(services_.log, std::string(routine) + " (" + std::to_string(step) + ")");
    if (!caughtAbsentObject()) gathering.lookedEverywhere = false;
  }
}

}  // namespace removal
