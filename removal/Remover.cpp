#include "removal/Remover.h"

#include "app/App.h"
#include "platform/Errors.h"
#include "platform/LineEnding.h"
#include "removal/DeletionScript.h"
#include "removal/Text.h"

namespace removal {
namespace {

std::string successMessage(bool uninstallApp, bool deleteSettings) {
  const std::string le = platform::kLineEnding;
  std::string text = App::strSuccess("") + le;
  if (uninstallApp) text += le + withProductWord(App::strUninstallComplete(""));
  if (deleteSettings) text += le + App::strSettingsComplete("");
  return text;
}

// Whether the item is there, for deleting and verifying: an item whose
// existence cannot be told counts as there, so `rm -rf` decides and a survivor
// is never reported as gone. Why it could not be told goes to the log. An
// absent item still raises.
bool thereOrUnknown(const platform::FileItem& item, platform::SystemLog& log,
                    const std::string& where) {
  try {
    return item.exists();
  } catch (const platform::NilObjectError&) {
    throw;
  } catch (const platform::PlatformError&) {
    logCaughtError(log, where);
    return true;
  }
}

}  // namespace

Remover::Remover(platform::Services services, ResultReport& report, BuildEdition edition)
    : services_(services), report_(report), edition_(edition) {}

void Remover::KillProcessWithID(const std::string& bundleID) {
  try {
    auto processes = services_.processes.open();
    for (bool more = processes->first(); more; more = processes->next()) {
      if (equalsIgnoringAsciiCase(processes->bundleID(), bundleID)) {
        processes->kill();  // whether it worked is not looked at
        return;
      }
    }
  } catch (...) {
    logCaughtError(services_.log, "frmMain.KillProcessWithID");
  }
}

void Remover::DeleteAllUsingShell(const RemovalList& files, bool withAdminPrivileges) {
  constexpr const char* kWhere = "frmMain.DeleteAllUsingShell";
  try {
    if (files.empty()) return;
    std::vector<std::string> paths;
    for (const auto& item : files) {
      if (!item.isAbsent() && thereOrUnknown(item, services_.log, kWhere))
        paths.push_back(item.nativePath());
    }

    auto appleScript = services_.scripts.create(deletionScript(paths, withAdminPrivileges));
    appleScript->compile();
    const platform::ScriptResult result = appleScript->execute();
    // A script that never ran is worth a line: a refused password, say. What a
    // command that ran left behind is the verification's to find.
    if (result.outcome == platform::ScriptResult::Outcome::DidNotRun)
      services_.log.write(errorLine(kWhere, result.errorNumber, result.errorMessage));
  } catch (...) {
    logCaughtError(services_.log, kWhere);
  }
}

void Remover::RemoveTheseFiles(const RemovalList& files, bool uninstallApp, bool deleteSettings,
                               bool lookedEverywhere) {
  constexpr const char* kWhere = "frmMain.RemoveTheseFiles";
  try {
    DeleteAllUsingShell(files, uninstallApp);

    bool survived = false;
    for (const auto& item : files) {
      if (thereOrUnknown(item, services_.log, kWhere)) {
        survived = true;
        break;
      }
    }

    if (survived || !lookedEverywhere) {
      IncompleteAlert alert{App::strIncomplete(""),
                            uninstallApp ? App::strIncompleteDescription("") : std::string(),
                            App::strRetry("")};
      if (report_.showIncompleteAlert(alert))
        runEditionRoutine(edition_, *this, uninstallApp, deleteSettings);
      return;
    }

    report_.showSuccess(successMessage(uninstallApp, deleteSettings));
    report_.closeMainWindow();
  } catch (...) {
    logCaughtError(services_.log, kWhere);
  }
}

}  // namespace removal
