// The second family's routine against a Mac laid out in a temporary folder.

#include <gmock/gmock.h>

#include "doubles/Harness.h"

using doubles::Harness;
using platform::StandardFolder;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::StartsWith;

namespace {

// The items the application side hands over, in the order the run hands them over. Elements 3 to 7
// are the five Corrigo services, which the test of looked-at places takes by position, so adding
// or moving an entry here shifts that slice.
const std::vector<std::string> kApplicationSide = {
    "/Applications/Tolvane.app",
    "/Applications/Tonaly.app",
    "/Library/Application Support/Ostrel Software",
    "/Library/Services/Corrigo.service",
    "/Library/Services/Corrigo_en.service",
    "/Library/Services/Corrigo_es.service",
    "/Library/Services/Corrigo_fr.service",
    "/Library/Services/Corrigo_de.service",
    "~/Library/Containers/no.quendal.Corrigo",
    "~/Library/Containers/no.quendal.Corrigo-en",
    "~/Library/Containers/no.quendal.Corrigo-es",
    "~/Library/Containers/no.quendal.Corrigo-fr",
    "~/Library/Containers/no.quendal.Corrigo-de",
    "~/Library/Application Scripts/no.quendal.Corrigo",
    "~/Library/Application Scripts/no.quendal.Corrigo-en",
    "~/Library/Application Scripts/no.quendal.Corrigo-es",
    "~/Library/Application Scripts/no.quendal.Corrigo-fr",
    "~/Library/Application Scripts/no.quendal.Corrigo-de",
    "/Library/Speech/Synthesizers/Parlix.SpeechSynthesizer",
    "/Library/Speech/Voices/SonmereAudaNB.SpeechVoice",
    "/Library/Speech/Voices/SonmereAudaNN.SpeechVoice",
    "/Library/Speech/Voices/SonmereBrixNB.SpeechVoice",
    "/Library/Speech/Voices/SonmereBrixNN.SpeechVoice",
};

// The items the settings side hands over, after the application side. The first four lie in
// Preferences and must come from its listing, an all-capitals name and a name ending in a dot
// among them; the test of unreadable places takes those four by position.
const std::vector<std::string> kSettings = {
    "~/Library/Preferences/NO.QUENDAL.TOLVANE.PLIST",
    "~/Library/Preferences/no.quendal.Tolvane.",
    "~/Library/Preferences/no.quendal.Tolvane.plist",
    "~/Library/Preferences/no.quendal.Tolvane.sync",
    "~/Library/Application Support/no.quendal.Tolvane",
    "~/Library/Group Containers/Q7TZK2MV4R.no.quendal",
};

// Near misses that a real run must leave: hyphen and underscore swapped, an extension missing, a
// character added before or after the name, other families' preferences, and a group container
// with more after the expected name.
const std::vector<std::string> kDecoys = {
    "/Library/Services/Corrigo-en.service",
    "~/Library/Containers/no.quendal.Corrigo_en",
    "~/Library/Application Scripts/no.quendal.Corrigo_fr",
    "/Library/Speech/Voices/Other.SpeechVoice",
    "/Library/Application Support/Ostrel",
    "~/Library/Preferences/no.quendal.Tolvane",
    "~/Library/Preferences/no.quendal.Tolvanex.plist",
    "~/Library/Preferences/xno.quendal.Tolvane.plist",
    "~/Library/Preferences/no.quendal.Corrigo.plist",
    "~/Library/Preferences/rid.ovazuvivavevav.Lexora.plist",
    "~/Library/Group Containers/Q7TZK2MV4R.no.quendal.other",
};

// Takes the first list by value, so the caller's list is untouched; the result holds a's entries,
// then b's, which is the order a run hands the two sides over.
std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Preferences entries become plain files, except one containing "sync", which, like every other
// item, becomes a folder holding a Contents folder. For example no.quendal.Tolvane.sync becomes
// .../no.quendal.Tolvane.sync/Contents, while the decoy no.quendal.Tolvane becomes a file.
void install(const doubles::MacTree& t, const std::vector<std::string>& items) {
  for (const auto& item : items) {
    if (item.find("Preferences/") != std::string::npos && item.find("sync") == std::string::npos)
      t.file(item);
    else
      t.folder(item + "/Contents");
  }
}

// Defined below both lists it joins, so in this file's order of initialisation they are already
// built when it is.
const std::vector<std::string> kEverything = joined(kApplicationSide, kSettings);

// The six processes the family ends, in the order it ends them.
const std::vector<std::string> kProcessIDs = {
    "no.quendal.Tolvane",    "no.quendal.Corrigo",    "no.quendal.Corrigo_en",
    "no.quendal.Corrigo_es", "no.quendal.Corrigo_fr", "no.quendal.Corrigo_de"};

}  // namespace

TEST(UninstallTolvane, EverythingGoesInOrderAndTheDecoysStay) {
  // With fake scripts the deletion is recorded, not done, and deleted() gives the items in the
  // order handed over; an exact match shows that no decoy was chosen.
  Harness h(Harness::Scripts::Fake);
  install(h.tree, kEverything);
  install(h.tree, kDecoys);
  h.remover.UninstallTolvane(true, true);
  EXPECT_THAT(h.deleted(), ElementsAreArray(kEverything));
  EXPECT_THAT(h.shell.commands, ElementsAre("killall cfprefsd"));  // no privacy resets
  EXPECT_THAT(h.log.lines, IsEmpty());

  // A second harness, which deletes for real, runs the same layout, so the choice is checked on
  // disk: every item gone, every decoy still there, one success report.
  Harness real;
  install(real.tree, kEverything);
  install(real.tree, kDecoys);
  real.remover.UninstallTolvane(true, true);
  EXPECT_THAT(real.tree.present(kEverything), IsEmpty());
  EXPECT_THAT(real.tree.present(kDecoys), ElementsAreArray(kDecoys));
  EXPECT_THAT(real.report.successes,
              ElementsAre("Success!\n\nLexora is uninstalled\nSettings have been deleted"));
}

TEST(UninstallTolvane, EndsItsSixProcessesButNotTonalys) {
  Harness h(Harness::Scripts::Fake);
  // Listed in reverse of the family's order and with two Tonaly ids, so the order they are ended
  // in must come from the routine, not from the list, and neither Tonaly id may be ended.
  for (const char* id : {"no.quendal.Corrigo_de", "no.quendal.Corrigo_fr", "no.quendal.Corrigo_es",
                         "no.quendal.Corrigo_en", "no.quendal.Corrigo", "no.quendal.Tolvane",
                         "rid.ovazuvivavevav.Tonaly", "no.quendal.Tonaly"})
    h.processes.processes.push_back({id});
  h.tree.folder("/Applications/Tonaly.app");

  // Without the settings side no preferences daemon is ended, so the shell sees no command, yet
  // Tonaly.app, the one item present, is still handed over.
  h.remover.UninstallTolvane(true, false);

  EXPECT_THAT(h.processes.killedInOrder, ElementsAreArray(kProcessIDs));
  EXPECT_THAT(h.deleted(), ElementsAre("/Applications/Tonaly.app"));
  EXPECT_THAT(h.shell.commands, IsEmpty());
}

TEST(UninstallTolvane, TheOptionsChooseTheSides) {
  struct Case {
    bool uninstallApp, deleteSettings;
    std::vector<std::string> handedOver;
    std::vector<std::string> commands;
  };
  // Each option alone, then neither; with neither, nothing is handed over and no command runs, yet
  // one report is still made.
  for (const Case& c : {Case{false, true, kSettings, {"killall cfprefsd"}},
                        Case{true, false, kApplicationSide, {}}, Case{false, false, {}, {}}}) {
    Harness h(Harness::Scripts::Fake);
    install(h.tree, kEverything);
    // A lower-case id, which the test expects to be ended exactly when the application side runs.
    h.processes.processes = {{"no.quendal.tolvane"}};
    h.remover.UninstallTolvane(c.uninstallApp, c.deleteSettings);
    EXPECT_EQ(h.processes.processes[0].killed, c.uninstallApp);
    EXPECT_THAT(h.deleted(), ElementsAreArray(c.handedOver));
    EXPECT_THAT(h.shell.commands, ElementsAreArray(c.commands));
    EXPECT_EQ(h.report.alerts.size() + h.report.successes.size(), 1u);  // handed over once
  }
}

// What a run does to the world comes in its order: the six processes are ended
// before anything is looked at, or one still running writes its files again
// behind the gathering; the preferences daemon is ended before Preferences is
// listed, or it writes the settings back; and the deletion comes last.
TEST(UninstallTolvane, StepsActOnTheWorldInTheirOrder) {
  struct Case {
    bool uninstallApp, deleteSettings;
    std::vector<std::string> stages;
  };
  // Stages as the journal records them: kill ends processes, child is a lookup in a folder, shell
  // killall ends the preferences daemon, list reads Preferences, script is the deletion. Without
  // the settings side neither killall nor list appears; without the application side no process is
  // ended.
  const Case cases[] = {
      {true, true, {"kill", "child", "shell killall", "list", "child", "script"}},
      {true, false, {"kill", "child", "script"}},
      {false, true, {"shell killall", "list", "child", "script"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "uninstallApp " << c.uninstallApp << ", deleteSettings "
                                    << c.deleteSettings);
    Harness h(Harness::Scripts::Fake);
    install(h.tree, kEverything);
    // All six family processes run, so the kill stage is recorded whenever the application side
    // runs.
    for (const auto& id : kProcessIDs) h.processes.processes.push_back({id});
    h.remover.UninstallTolvane(c.uninstallApp, c.deleteSettings);
    EXPECT_THAT(doubles::stages(h.journal), ElementsAreArray(c.stages));
  }
}

TEST(UninstallTolvane, MissingFoldersAreNoErrors) {
  Harness h(Harness::Scripts::Fake);
  // Only these two items exist and every other place is missing; they are handed over in the
  // family's order, Services before Speech, with nothing logged.
  h.tree.folder("/Library/Speech/Voices/SonmereBrixNN.SpeechVoice");
  h.tree.folder("/Library/Services/Corrigo_fr.service");
  h.remover.UninstallTolvane(true, true);
  EXPECT_THAT(h.deleted(), ElementsAre("/Library/Services/Corrigo_fr.service",
                                       "/Library/Speech/Voices/SonmereBrixNN.SpeechVoice"));
  EXPECT_THAT(h.log.lines, IsEmpty());
}

TEST(UninstallTolvane, AFailingStepIsLoggedAndTheRunGoesOn) {
  // kEverything less the given items, its order kept.
  auto without = [](const std::vector<std::string>& gone) {
    std::vector<std::string> v;
    for (const auto& i : kEverything)
      if (std::find(gone.begin(), gone.end(), i) == gone.end()) v.push_back(i);
    return v;
  };
  // The items of kEverything whose path begins with folder: rfind from position 0 is a prefix
  // test, so under("/Library/Speech/") yields the synthesizer and the four voices.
  auto under = [](const std::string& folder) {
    std::vector<std::string> v;
    for (const auto& i : kEverything)
      if (i.rfind(folder, 0) == 0) v.push_back(i);
    return v;
  };
  struct Case {
    const char* name;
    std::function<void(Harness&)> fault;
    std::vector<std::string> lines;
    std::vector<std::string> handedOver;
  };
  // Each expected line begins with the step's number and the error number. A step that fails stops
  // there while later steps go on, and an absent standard folder logs error 1 in each step that
  // starts from it: the system Library in steps 3, 6 and 7, the user Library in steps 4, 5 and 10.
  const std::vector<Case> cases = {
      {"no applications folder",
       [](Harness& h) { h.files.absentFolders = {StandardFolder::Applications}; },
       {"frmMain.UninstallTolvane (1) Error (1): "}, without(under("/Applications/"))},
      {"lookup fails at Tolvane: Tonaly is not looked at",
       [](Harness& h) { h.files.childRaises = "Tolvane.app"; },
       {"frmMain.UninstallTolvane (1) Error (13): "}, without(under("/Applications/"))},
      {"no shared application support",
       [](Harness& h) { h.files.absentFolders = {StandardFolder::SharedApplicationSupport}; },
       {"frmMain.UninstallTolvane (2) Error (1): "},
       without({"/Library/Application Support/Ostrel Software"})},
      {"no system Library", [](Harness& h) { h.files.absentFolders = {StandardFolder::SharedLibrary}; },
       {"frmMain.UninstallTolvane (3) Error (1): ", "frmMain.UninstallTolvane (6) Error (1): ",
        "frmMain.UninstallTolvane (7) Error (1): "},
       without(joined(under("/Library/Services/"), under("/Library/Speech/")))},
      {"no Speech item", [](Harness& h) { h.files.childAbsent = "Speech"; },
       {"frmMain.UninstallTolvane (6) Error (1): ", "frmMain.UninstallTolvane (7) Error (1): "},
       without(under("/Library/Speech/"))},
      {"a service lookup yields no item: the first two stay",
       [](Harness& h) { h.files.childAbsent = "Corrigo_es.service"; },
       {"frmMain.UninstallTolvane (3) Error (1): "},
       without({"/Library/Services/Corrigo_es.service", "/Library/Services/Corrigo_fr.service",
                "/Library/Services/Corrigo_de.service"})},
      {"no user Library", [](Harness& h) { h.files.absentFolders = {StandardFolder::UserLibrary}; },
       {"frmMain.UninstallTolvane (4) Error (1): ", "frmMain.UninstallTolvane (5) Error (1): ",
        "frmMain.UninstallTolvane (10) Error (1): "},
       without(joined(joined(under("~/Library/Containers/"), under("~/Library/Application Scripts/")),
                      under("~/Library/Group Containers/")))},
      {"no home folder: no user folder yields an item",
       [](Harness& h) {
         // With all three user folders absent, steps 4, 5, 9 and 10 log, the expected lines hold
         // none for step 8, and nothing under the home folder is handed over.
         h.files.absentFolders = {StandardFolder::UserLibrary, StandardFolder::UserPreferences,
                                  StandardFolder::UserApplicationSupport};
       },
       {"frmMain.UninstallTolvane (4) Error (1): ", "frmMain.UninstallTolvane (5) Error (1): ",
        "frmMain.UninstallTolvane (9) Error (1): ", "frmMain.UninstallTolvane (10) Error (1): "},
       without(under("~/"))},
      {"listing fails after two entries", [](Harness& h) { h.files.listingRaisesAfter = 2; },
       {"frmMain.UninstallTolvane (8) Error (20): listing failed"},
       without({"~/Library/Preferences/no.quendal.Tolvane.plist",
                "~/Library/Preferences/no.quendal.Tolvane.sync"})},
      {"no user application support",
       [](Harness& h) { h.files.absentFolders = {StandardFolder::UserApplicationSupport}; },
       {"frmMain.UninstallTolvane (9) Error (1): "},
       without({"~/Library/Application Support/no.quendal.Tolvane"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h(Harness::Scripts::Fake);
    install(h.tree, kEverything);
    c.fault(h);
    h.remover.UninstallTolvane(true, true);
    // The count is asserted first, so a missing or extra line ends the case before the lines are
    // indexed.
    ASSERT_EQ(h.log.lines.size(), c.lines.size());
    for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_THAT(h.log.lines[i], StartsWith(c.lines[i]));
    EXPECT_THAT(h.deleted(), ElementsAreArray(c.handedOver));
  }
}

// A place that could not be read may still hold items: no "Success!" then.
TEST(UninstallTolvane, SucceedsOnlyWhenEveryPlaceWasLookedAt) {
  struct Case {
    const char* name;
    std::function<void(Harness&)> fault;
    bool success;
    std::vector<std::string> left;
  };
  // Elements 3 up to, but not including, 8: the five Corrigo services.
  const std::vector<std::string> services(kApplicationSide.begin() + 3, kApplicationSide.begin() + 8);
  // A Services folder removed from the tree is missing, which still ends in success; a lookup that
  // raises, or a Preferences folder that cannot be read, ends in the alert with those items left.
  const std::vector<Case> cases = {
      {"no Services folder",
       [](Harness& h) { std::filesystem::remove_all(h.tree.at("/Library/Services")); }, true, {}},
      {"Services cannot be looked at", [](Harness& h) { h.files.childRaises = "Services"; }, false,
       services},
      {"preferences cannot be read",
       [](Harness& h) { h.files.unreadableFolders = {StandardFolder::UserPreferences}; }, false,
       {kSettings.begin(), kSettings.begin() + 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // This harness deletes for real, so what is left is read from the tree itself.
    Harness h;
    install(h.tree, kEverything);
    c.fault(h);
    h.remover.UninstallTolvane(true, true);
    EXPECT_EQ(h.report.successes.size(), c.success ? 1u : 0u);
    EXPECT_EQ(h.report.alerts.size(), c.success ? 0u : 1u);
    EXPECT_THAT(h.tree.present(kEverything), ElementsAreArray(c.left));
  }
}

TEST(UninstallTolvane, AFailingKillallDeletesNothing) {
  Harness h(Harness::Scripts::Fake);
  install(h.tree, kEverything);
  // When the preferences daemon cannot be ended, the run stops before any deletion script, the
  // application side's included; the log line has no step number and no alert is recorded.
  h.shell.failOn = "killall";
  h.remover.UninstallTolvane(true, true);
  EXPECT_THAT(h.log.lines, ElementsAre("frmMain.UninstallTolvane Error (127): shell failed"));
  EXPECT_THAT(h.fakeScripts.scripts, IsEmpty());
  EXPECT_THAT(h.report.alerts, IsEmpty());
}
