#pragma once
// Which family routine "Go!" and "Retry" run is fixed by the build edition.

namespace removal {

struct BuildEdition {
  bool mainFamilyBuild = true;
  bool tolvaneBuild = true;
};

class FamilyRoutines {
 public:
  virtual ~FamilyRoutines() = default;
  virtual void UninstallOstrel(bool uninstallApp, bool deleteSettings, bool mainFamily) = 0;
  virtual void UninstallTolvane(bool uninstallApp, bool deleteSettings) = 0;
};

// Runs the routine the edition selects: the main family, else the second family,
// else the main family's variant table.
inline void runEditionRoutine(const BuildEdition& edition, FamilyRoutines& routines,
                              bool uninstallApp, bool deleteSettings) {
  if (edition.mainFamilyBuild)
    routines.UninstallOstrel(uninstallApp, deleteSettings, true);
  else if (edition.tolvaneBuild)
    routines.UninstallTolvane(uninstallApp, deleteSettings);
  else
    routines.UninstallOstrel(uninstallApp, deleteSettings, false);
}

}  // namespace removal
