// The deletion step: the one script, the verification, and the result report.

#include <gmock/gmock.h>

#include "doubles/Harness.h"
#include "platform/LineEnding.h"

using doubles::Harness;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

TEST(DeleteAllUsingShell, WritesOneRmPerExistingItemWithTheClosingTheFlagAsks) {
  Harness h(Harness::Scripts::Fake);
  h.tree.folder("/Applications/Lexora.app");
  h.tree.folder("/Library/Application Support/Ostrel Software");
  // The script names items by their place in the harness tree, so the expected text is built from
  // these paths.
  const std::string apps = h.tree.at("/Applications/Lexora.app").string();
  const std::string support = h.tree.at("/Library/Application Support/Ostrel Software").string();
  auto list = h.items({"/Applications/Lexora.app", "/Applications/Gone.app",
                       "/Library/Application Support/Ostrel Software"});
  list.insert(list.begin() + 1, platform::FileItem());  // absent entries add nothing

  // The absent and vanished entries drop out, leaving one rm per existing item in list order, each
  // followed by "; "; true adds the administrator clause and false leaves it off.
  h.remover.DeleteAllUsingShell(list, true);
  h.remover.DeleteAllUsingShell(list, false);

  const std::string body = "do shell script \"rm -rf \" & quoted form of POSIX path of \"" + apps +
                           "\" & \"; rm -rf \" & quoted form of POSIX path of \"" + support +
                           "\" & \"; \"";
  EXPECT_THAT(h.fakeScripts.scripts,
              ElementsAre(body + " with administrator privileges", body));
  EXPECT_THAT(h.log.lines, IsEmpty());
}

TEST(DeleteAllUsingShell, AnEmptyListRunsNoScriptButAVanishedListStillDoes) {
  Harness h(Harness::Scripts::Fake);
  // An empty list returns before writing any script.
  h.remover.DeleteAllUsingShell({}, true);
  EXPECT_THAT(h.fakeScripts.scripts, IsEmpty());

  // A list whose items are all gone still runs one script per call, with an empty command string.
  h.remover.DeleteAllUsingShell(h.items({"/Applications/Gone.app"}), true);
  h.remover.DeleteAllUsingShell(h.items({"/Applications/Gone.app"}), false);
  EXPECT_THAT(h.fakeScripts.scripts,
              ElementsAre("do shell script \"\" with administrator privileges",
                          "do shell script \"\""));
}

// Only a script that never ran is logged: what a command that ran left behind
// is the verification's to find, whichever `rm` of the list it was.
TEST(DeleteAllUsingShell, LogsAScriptThatDidNotRunAndNothingElse) {
  using Outcome = platform::ScriptResult::Outcome;
  struct Case {
    platform::ScriptResult result;
    std::vector<std::string> lines;
  };
  // DidNotRun is logged with its own code and message under DeleteAllUsingShell; a command that
  // ran and failed, or one that succeeded, logs nothing.
  const Case cases[] = {
      {{Outcome::DidNotRun, -128, "User canceled."},
       {"frmMain.DeleteAllUsingShell Error (-128): User canceled."}},
      {{Outcome::DidNotRun, -2741, "The script could not be compiled."},
       {"frmMain.DeleteAllUsingShell Error (-2741): The script could not be compiled."}},
      {{Outcome::CommandFailed, 1, "The command exited with status 1."}, {}},
      {{Outcome::Succeeded, 0, ""}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result.errorMessage);
    // A fresh harness for each case, so log lines do not carry over.
    Harness h(Harness::Scripts::Fake);
    h.fakeScripts.result = c.result;
    h.tree.folder("/Applications/Lexora.app");
    h.remover.DeleteAllUsingShell(h.items({"/Applications/Lexora.app"}), true);
    EXPECT_THAT(h.log.lines, ElementsAreArray(c.lines));
  }
}

// An item whose existence cannot be told (here a path past the system's limit)
// is left to `rm -rf`, the rest still goes, and it counts as still there.
TEST(RemoveTheseFiles, AnItemThatCannotBeLookedAtStaysInTheScriptAndCountsAsThere) {
  Harness h;
  // Parts of 250 characters are added until the path is longer than 4096 characters.
  std::string tooLong = "/Applications";
  while (tooLong.size() <= 4096) tooLong += "/" + std::string(250, 'x');
  h.tree.folder("/Applications/Lexora.app");
  h.tree.folder("/Applications/Keep.app");

  // The long path stays in the script and Lexora.app goes, but verification counts the long one as
  // still there, so the incomplete alert shows and each step logs the error once.
  h.remover.RemoveTheseFiles(h.items({tooLong, "/Applications/Lexora.app"}), true, false);

  EXPECT_FALSE(h.tree.has("/Applications/Lexora.app"));
  EXPECT_TRUE(h.tree.has("/Applications/Keep.app"));
  ASSERT_EQ(h.report.alerts.size(), 1u);
  EXPECT_EQ(h.report.alerts[0].message, "Uninstall incomplete");
  EXPECT_THAT(h.report.successes, IsEmpty());
  EXPECT_THAT(h.log.lines, ElementsAre(StartsWith("frmMain.DeleteAllUsingShell Error (36): "),
                                       StartsWith("frmMain.RemoveTheseFiles Error (36): ")));

  // The script itself, read back as the interpreter would read it, names both.
  Harness recorded(Harness::Scripts::Fake);
  recorded.tree.folder("/Applications/Lexora.app");
  recorded.remover.DeleteAllUsingShell(recorded.items({tooLong, "/Applications/Lexora.app"}), true);
  EXPECT_THAT(recorded.deleted(), ElementsAre(tooLong, "/Applications/Lexora.app"));
}

// Names that would end or bend an AppleScript literal or a shell word must reach
// `rm -rf` as one argument and take nothing else with them.
TEST(RemoveTheseFiles, DeletesOddNamesExactlyAndReportsSuccess) {
  Harness h;
  // Quotes, backslashes, semicolons, command substitution, backticks, a newline and a tab each
  // test a different way the AppleScript literal or the shell word could be split.
  const std::vector<std::string> odd = {
      "/Library/Application Support/Ostrel Software",
      "/Applications/it's \"quoted\".app",
      "/Applications/back\\slash\\\".app",
      "/Applications/semi; touch pwned.app",
      "/Applications/dollar $(touch pwned) `x`.app",
      "/Applications/line\nbreak\tand tab.app",
  };
  // Each gets a Contents folder, so rm must remove a folder that is not empty.
  for (const auto& p : odd) h.tree.folder(p + "/Contents");
  h.tree.folder("/Applications/Keep.app");
  h.tree.file("~/keep.txt");
  removal::RemovalList list;
  for (const auto& p : odd) list.emplace_back(&h.files, h.tree.at(p));

  h.remover.RemoveTheseFiles(list, false, true);

  for (const auto& p : odd) EXPECT_FALSE(h.tree.has(p)) << p;
  EXPECT_TRUE(h.tree.has("/Applications/Keep.app"));
  // The parent of the first name survives, so only the named folder went.
  EXPECT_TRUE(h.tree.has("/Library/Application Support"));
  EXPECT_TRUE(h.tree.has("~/keep.txt"));
  // The shell ran in the harness's working folder.
  EXPECT_FALSE(std::filesystem::exists(h.workingFolder.path() / "pwned"));
  EXPECT_FALSE(std::filesystem::exists(h.workingFolder.path() / "pwned.app"));
  EXPECT_THAT(h.report.successes, ElementsAre(StartsWith("Success!")));
  // Success closes the main window through the report exactly once.
  EXPECT_EQ(h.report.closes, 1);
  EXPECT_THAT(h.log.lines, IsEmpty());
}

TEST(RemoveTheseFiles, ALinkGoesButWhatItPointsAtStays) {
  Harness h;
  h.tree.folder("/Precious/data");
  h.tree.file("/Precious/data/file");
  // One link points at a folder with data and the other at nothing; both links go, the folder they
  // point at stays, and success is reported since neither link remains.
  h.tree.link("~/Library/Preferences/rid.ovazuvivavevav.Lexora.plist", h.tree.at("/Precious"));
  h.tree.link("~/Library/Preferences/rid.ovazuvivavevav.Dangling", h.tree.at("/Nowhere"));

  h.remover.RemoveTheseFiles(h.items({"~/Library/Preferences/rid.ovazuvivavevav.Lexora.plist",
                                      "~/Library/Preferences/rid.ovazuvivavevav.Dangling"}),
                             false, true);

  EXPECT_FALSE(h.tree.has("~/Library/Preferences/rid.ovazuvivavevav.Lexora.plist"));
  EXPECT_FALSE(h.tree.has("~/Library/Preferences/rid.ovazuvivavevav.Dangling"));
  EXPECT_TRUE(h.tree.has("/Precious/data/file"));
  EXPECT_EQ(h.report.successes.size(), 1u);
}

TEST(RemoveTheseFiles, AnItemListedTwiceIsDeletedOnceWithoutComplaint) {
  Harness h;
  h.tree.folder("/Applications/Lexora.app");
  // Both entries exist when the script is written, and rm -rf on a path already gone does not
  // fail, so one success is shown.
  h.remover.RemoveTheseFiles(h.items({"/Applications/Lexora.app", "/Applications/Lexora.app"}),
                             true, false);
  EXPECT_FALSE(h.tree.has("/Applications/Lexora.app"));
  EXPECT_EQ(h.report.successes.size(), 1u);
}

TEST(RemoveTheseFiles, SuccessMessageNamesWhatWasDone) {
  const std::string le = platform::kLineEnding;
  struct Case {
    bool uninstallApp, deleteSettings;
    std::string message;
  };
  // Success! is followed by a blank line, then one line per part done; with neither flag only
  // Success! and one line ending remain.
  const Case cases[] = {
      {true, true, "Success!" + le + le + "Lexora is uninstalled" + le + "Settings have been deleted"},
      {true, false, "Success!" + le + le + "Lexora is uninstalled"},
      {false, true, "Success!" + le + le + "Settings have been deleted"},
      {false, false, "Success!" + le},
  };
  for (const auto& c : cases) {
    Harness h(Harness::Scripts::Fake);
    // An empty list runs no script and leaves nothing to survive, so only the flags shape the
    // message.
    h.remover.RemoveTheseFiles({}, c.uninstallApp, c.deleteSettings);
    EXPECT_THAT(h.fakeScripts.scripts, IsEmpty());
    EXPECT_THAT(h.report.successes, ElementsAre(c.message));
    EXPECT_EQ(h.report.closes, 1);
    EXPECT_THAT(h.report.alerts, IsEmpty());
  }
}

TEST(RemoveTheseFiles, ASurvivorBringsUpTheAlertOnceAndNothingElse) {
  for (bool uninstallApp : {true, false}) {
    Harness h(Harness::Scripts::Fake);  // deletes nothing: everything survives
    h.tree.folder("/Applications/Lexora.app");
    auto list = h.items({"/Applications/Lexora.app"});
    list.emplace_back();  // never reached: verification stops at the first survivor

    h.remover.RemoveTheseFiles(list, uninstallApp, true);

    ASSERT_EQ(h.report.alerts.size(), 1u);
    EXPECT_EQ(h.report.alerts[0].message, "Uninstall incomplete");
    EXPECT_EQ(h.report.alerts[0].actionCaption, "Retry");
    // The password hint appears only when uninstallApp was set; otherwise the explanation is
    // empty.
    EXPECT_EQ(h.report.alerts[0].explanation,
              uninstallApp ? "Did you enter your admin password?" : "");
    EXPECT_THAT(h.report.successes, IsEmpty());
    EXPECT_EQ(h.report.closes, 0);
    // A survivor is not an error, so nothing is logged.
    EXPECT_THAT(h.log.lines, IsEmpty());
  }
}

TEST(RemoveTheseFiles, AnAbsentEntryBeforeAnySurvivorIsLoggedAndNothingShown) {
  Harness h(Harness::Scripts::Fake);
  // A default FileItem fails verification with code 1, so neither the alert nor the success box
  // follows.
  removal::RemovalList list{platform::FileItem()};
  h.remover.RemoveTheseFiles(list, true, true);
  EXPECT_THAT(h.log.lines, ElementsAre(StartsWith("frmMain.RemoveTheseFiles Error (1): ")));
  EXPECT_THAT(h.report.alerts, IsEmpty());
  EXPECT_THAT(h.report.successes, IsEmpty());
}

TEST(RemoveTheseFiles, AFailingReportIsLoggedAndTheWindowStays) {
  struct FailingReport : doubles::RecordingReport {
    // Only showSuccess throws; its runtime_error is logged with code 0 and the window is not
    // closed.
    void showSuccess(const std::string&) override { throw std::runtime_error("no display"); }
  };
  FailingReport report;
  Harness h(Harness::Scripts::Fake);
  removal::Remover remover({h.files, h.processes, h.shell, h.fakeScripts, h.log}, report, {});
  remover.RemoveTheseFiles({}, true, false);
  EXPECT_THAT(h.log.lines, ElementsAre("frmMain.RemoveTheseFiles Error (0): no display"));
  EXPECT_EQ(report.closes, 0);
}

// "Retry" reruns the routine that the build edition selects, with the same flags.
TEST(RemoveTheseFiles, RetryRerunsTheEditionsRoutine) {
  // Overrides both routines so a retry is recorded instead of run.
  struct Recorder : removal::Remover {
    using Remover::Remover;
    void UninstallOstrel(bool a, bool d, bool m) override {
      calls.push_back("Ostrel " + std::to_string(a) + std::to_string(d) + std::to_string(m));
    }
    void UninstallTolvane(bool a, bool d) override {
      calls.push_back("Tolvane " + std::to_string(a) + std::to_string(d));
    }
    std::vector<std::string> calls;
  };
  struct Case {
    removal::BuildEdition edition;
    std::string call;
  };
  // Same routine choice and third flag as Go in the window tests; the first flags are the
  // uninstallApp and deleteSettings passed in, printed as 1 and 0.
  for (const auto& c : {Case{{true, true}, "Ostrel 101"}, Case{{true, false}, "Ostrel 101"},
                        Case{{false, true}, "Tolvane 10"}, Case{{false, false}, "Ostrel 100"}}) {
    Harness h(Harness::Scripts::Fake);
    h.tree.folder("/Applications/Lexora.app");
    Recorder recorder({h.files, h.processes, h.shell, h.fakeScripts, h.log}, h.report, c.edition);
    // One true answer means one Retry; the recorder's routine returns at once, so no second alert
    // is asked for.
    h.report.answers = {true};
    recorder.RemoveTheseFiles(h.items({"/Applications/Lexora.app"}), true, false);
    EXPECT_THAT(recorder.calls, ElementsAre(c.call));
  }
}

TEST(RemoveTheseFiles, EveryRetryGathersAfreshAndRunsANewScript) {
  Harness h(Harness::Scripts::Fake);
  h.tree.folder("/Applications/Lexora.app");
  h.processes.processes = {{"rid.ovazuvivavevav.Lexora"}};
  // Retry twice, then cancel: three alerts, and since each retry gathers the list again and writes
  // a new script, three scripts in all.
  h.report.answers = {true, true, false};

  h.remover.UninstallOstrel(true, false, true);

  EXPECT_EQ(h.report.alerts.size(), 3u);
  ASSERT_EQ(h.fakeScripts.scripts.size(), 3u);
  // Retries keep the same flags, so the last script still asks for administrator privileges.
  EXPECT_THAT(h.fakeScripts.scripts.back(), HasSubstr("with administrator privileges"));
}
