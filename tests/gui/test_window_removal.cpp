// "Go!" through to the end: the real routine on a Mac in a temporary folder,
// with the window showing the result.

#include <gmock/gmock.h>

#include "doubles/Harness.h"
#include "gui/GuiSupport.h"
#include "ui/MainWindowReport.h"
#include "ui/frmMain.h"

using ui::frmMain;

namespace {

class GoThroughTheWindow : public ::testing::Test {
 protected:
  // Deleting settings is expected to remove the first two items; the other two must survive, which
  // the first test checks.
  void SetUp() override {
    h.tree.file("~/Library/Preferences/rid.ovazuvivavevav.Lexora.plist");
    h.tree.folder("~/Library/Application Support/Lexora");
    h.tree.file("~/Library/Preferences/Lexora.plist");
    h.tree.folder("/Applications/Lexora.app");
  }
  void TearDown() override {
    if (frmMain::HasInstance()) frmMain::Instance().Destroy();
    settle();
  }
  // Only "Delete settings" ticked, then "Go!".
  void pressGoForSettings(removal::Remover& remover) {
    // Hands the real Remover to the window with the harness log, default choices and edition, and
    // a quit callback that ignores its code.
    frmMain& w = frmMain::Open({remover, h.log, {}, {}, [](int) {}});
    setChecked(w.chkUninstallApp(), false);
    setChecked(w.chkDeleteSettings(), true);
    click(w.btnOK());
  }

  doubles::Harness h;
  ui::MainWindowReport report;
};

}  // namespace

TEST_F(GoThroughTheWindow, SettingsGoThenSuccessThenTheWindowCloses) {
  // Real scripts actually delete in the harness tree, so the success box shows and the window
  // closes itself.
  removal::Remover remover({h.files, h.processes, h.shell, h.realScripts, h.log}, report, {});
  SeenMessage seen;
  wxTEST_DIALOG(pressGoForSettings(remover), ExpectMessage(wxID_OK, &seen));
  settle();

  EXPECT_EQ(seen.message, "Success!\n\nSettings have been deleted");
  EXPECT_FALSE(frmMain::HasInstance());
  EXPECT_FALSE(h.tree.has("~/Library/Preferences/rid.ovazuvivavevav.Lexora.plist"));
  EXPECT_FALSE(h.tree.has("~/Library/Application Support/Lexora"));
  EXPECT_TRUE(h.tree.has("~/Library/Preferences/Lexora.plist"));
  EXPECT_TRUE(h.tree.has("/Applications/Lexora.app"));
}

TEST_F(GoThroughTheWindow, ASurvivorAsksToRetryAndCancelKeepsTheWindow) {
  // Fake scripts delete nothing, so verification finds a survivor; the first alert is answered
  // Retry, which runs a second script, and the second alert is cancelled.
  removal::Remover remover({h.files, h.processes, h.shell, h.fakeScripts, h.log}, report, {});
  SeenMessage first, second;
  wxTEST_DIALOG(pressGoForSettings(remover), ExpectMessage(wxID_OK, &first),
                ExpectMessage(wxID_CANCEL, &second));
  settle();

  EXPECT_EQ(first.message, "Uninstall incomplete");
  EXPECT_EQ(first.extendedMessage, "");  // no password was asked for
  EXPECT_EQ(second.message, "Uninstall incomplete");
  EXPECT_EQ(h.fakeScripts.scripts.size(), 2u);
  ASSERT_TRUE(frmMain::HasInstance());
  // After the cancel, the window stays with the boxes as they were ticked.
  EXPECT_TRUE(frmMain::Instance().chkDeleteSettings()->GetValue());
  EXPECT_FALSE(frmMain::Instance().chkUninstallApp()->GetValue());
}
