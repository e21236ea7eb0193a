#include "removal/Remover.h"

#include "app/App.h"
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
  try {
    if (files.empty()) return;
    std::string script = kScriptOpening;
    for (const auto& item : files) {
      if (item.isAbsent() || !item.exists()) continue;
      script += kScriptItemHead;
      script += appleScriptLiteralBody(item.nativePath());
      script += kScriptItemTail;
    }
    script += withAdminPrivileges ? kScriptClosingWithPrivileges : kScriptPlainClosing;

    auto appleScript = services_.scripts.create(script);
    appleScript->compile();
    platform::ScriptResult result = appleScript->execute();
    // A refused password or a failed command leaves items behind, which the
    // verification finds; the log says why.
    if (!result.ok)
      services_.log.write(
          errorLine("frmMain.DeleteAllUsingShell", result.errorNumber, result.errorMessage));
  } catch (...) {
    logCaughtError(services_.log, "frmMain.DeleteAllUsingShell");
  }
}

void Remover::RemoveTheseFiles(const RemovalList& files, bool uninstallApp, bool deleteSettings) {
  try {
    DeleteAllUsingShell(files, uninstallApp);

    bool survived = false;
    for (const auto& item : files) {
      if (item.exists()) {
        survived = true;
        break;
      }
    }

    if (survived) {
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
    logCaughtError(services_.log, "frmMain.RemoveTheseFiles");
  }
}

}  // namespace removal
