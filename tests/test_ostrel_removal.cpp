// The main family's routine against a Mac laid out in a temporary folder.

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "doubles/Harness.h"
#include "platform/Errors.h"

using doubles::Harness;
using platform::StandardFolder;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::StartsWith;

namespace {

// The default table of product names, in the order the removal walks them. bundleIDs and
// tccCommands keep this order, so 13 names give 13 identifiers and 13 reset commands.
const std::vector<std::string> kTableA = {
    "Lexora",  "Lexora Plus", "Lexora SE", "Snapwell", "Hueglass",        "Formix",        "Linegate",
    "Inkpath", "Tonaly",      "Mindloom",  "Pagerly",  "Rettel engelska", "Rettel svenska"};

// Installed products and settings, plus decoys that must survive every run.
void install(const doubles::MacTree& t) {
  // Only six of the thirteen table products get a bundle, so a run must pass over the seven
  // missing applications without logging anything.
  for (const char* app : {"Lexora", "Lexora Plus", "Snapwell", "Hueglass", "Formix", "Rettel svenska"})
    t.folder(std::string("/Applications/") + app + ".app/Contents/MacOS");
  t.file("/Library/Application Support/Ostrel Software/dict.dat");
  t.file("/Library/Speech/Ostrel Software/voice.dat");
  // The same name in two cases. On this case-sensitive tree they are two files, and kEverything
  // expects both gone.
  t.file("~/Library/Preferences/rid.ovazuvivavevav.Lexora.plist");
  t.file("~/Library/Preferences/RID.OVAZUVIVAVEVAV.LEXORA.PLIST");
  t.folder("~/Library/Preferences/rid.ovazuvivavevav.Snapwell");
  // "Unlisted" is in no table but is still expected gone: Preferences entries are matched by the
  // "rid.ovazuvivavevav." prefix, not by product name. The decoys holding the bare prefix or
  // "xrid." stay.
  t.file("~/Library/Preferences/rid.ovazuvivavevav.Unlisted.plist");
  t.folder("~/Library/Application Support/rid.ovazuvivavevav.Lexora");
  // Data folders use the table name with its spaces removed. "LexoraPlus" goes while the "Lexora
  // Plus" decoy stays.
  t.folder("~/Library/Application Support/Lexora");
  t.folder("~/Library/Application Support/LexoraPlus");
  t.folder("~/Library/Group Containers/group.rid.ovazuvivavevav.ostrel");
}

// Each decoy is a near miss of a real item: a name with its space dropped or kept, an extra
// leading letter, the bare prefix, an entry one folder too deep, or another group container. Every
// test that installs them expects all of them left.
const std::vector<std::string> kDecoys = {
    "/Applications/LexoraPlus.app",
    "/Applications/Other.app",
    "/Library/Application Support/Ostrel",
    "/Library/Speech/Voices",
    "~/Library/Preferences/xrid.ovazuvivavevav.Lexora.plist",
    "~/Library/Preferences/rid.ovazuvivavevav",
    "~/Library/Preferences/Lexora.plist",
    "~/Library/Preferences/Other/rid.ovazuvivavevav.Lexora.plist",
    "~/Library/Application Support/Lexora Plus",
    "~/Library/Application Support/rid.ovazuvivavevav.Lexora Plus",
    "~/Library/Group Containers/group.rid.ovazuvivavevav.other",
};

// Every decoy is made as a file, even the ".app" ones, since the checks only ask whether the path
// exists.
void installDecoys(const doubles::MacTree& t) {
  for (const auto& d : kDecoys) t.file(d);
}

// What a run with everything installed hands over, in order.
const std::vector<std::string> kEverything = {
    "/Applications/Lexora.app",
    "/Applications/Lexora Plus.app",
    "/Applications/Snapwell.app",
    "/Applications/Hueglass.app",
    "/Applications/Formix.app",
    "/Applications/Rettel svenska.app",
    "/Library/Application Support/Ostrel Software",
    "/Library/Speech/Ostrel Software",
    "~/Library/Preferences/RID.OVAZUVIVAVEVAV.LEXORA.PLIST",
    "~/Library/Preferences/rid.ovazuvivavevav.Lexora.plist",
    "~/Library/Preferences/rid.ovazuvivavevav.Snapwell",
    "~/Library/Preferences/rid.ovazuvivavevav.Unlisted.plist",
    "~/Library/Application Support/rid.ovazuvivavevav.Lexora",
    "~/Library/Application Support/Lexora",
    "~/Library/Application Support/LexoraPlus",
    "~/Library/Group Containers/group.rid.ovazuvivavevav.ostrel",
};

// Copies v[from, to). For example, slice(kEverything, 8, 12) gives the four Preferences entries,
// and slice(kEverything, 12, 15) the three user Application Support folders.
std::vector<std::string> slice(const std::vector<std::string>& v, size_t from, size_t to) {
  return {v.begin() + from, v.begin() + to};
}

// The bundle identifier of each product, in table order.
std::vector<std::string> bundleIDs(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  // The name is taken by value, so erasing its spaces leaves the caller's table untouched. For
  // example, "Rettel engelska" gives "rid.ovazuvivavevav.Rettelengelska".
  for (auto name : names) {
    std::erase(name, ' ');
    out.push_back("rid.ovazuvivavevav." + name);
  }
  return out;
}

// The reset lines the shell double is expected to have received, one per product and in table
// order, whether or not the product is installed.
std::vector<std::string> tccCommands(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const auto& id : bundleIDs(names)) out.push_back("tccutil reset All " + id);
  return out;
}

}  // namespace

// A full run on the default table: all sixteen kEverything paths go, every decoy survives, and
// there is exactly one success message, one close and no log line.
TEST(UninstallOstrel, EverythingGoesInOrderAndTheDecoysStay) {
  Harness h;
  install(h.tree);
  installDecoys(h.tree);

  // The three flags are the applications, the settings, and the default table rather than the
  // variant one.
  h.remover.UninstallOstrel(true, true, true);

  EXPECT_THAT(h.tree.present(kEverything), IsEmpty());
  EXPECT_THAT(h.tree.present(kDecoys), ElementsAreArray(kDecoys));
  EXPECT_THAT(h.report.successes, ElementsAre("Success!\n\nLexora is uninstalled\nSettings have been deleted"));
  EXPECT_EQ(h.report.closes, 1);
  EXPECT_THAT(h.log.lines, IsEmpty());
}

// Only what exists when it is gathered goes in, in gathering order. The list is
// read as it is handed over: the script would leave out what is missing anyway.
TEST(UninstallOstrel, HandsOverTheListInGatheringOrder) {
  // A partly installed family: a data folder of each form, the speech folder and
  // the group container are missing, the variant table's applications are half there.
  const std::vector<std::string> missing = {
      "~/Library/Application Support/Lexora",
      "/Library/Speech/Ostrel Software",
      "~/Library/Group Containers/group.rid.ovazuvivavevav.ostrel",
  };
  // Items of the variant table, created only in the partial case. A default-table run must not
  // hand them over, while a variant run hands over all three.
  const std::vector<std::string> variantInstalled = {
      "/Applications/Penbright.app",
      "~/Library/Application Support/rid.ovazuvivavevav.Penbright",
      "~/Library/Application Support/PenbrightWeb",
  };
  struct Case {
    const char* label;
    bool partly;
    bool mainFamily;
    std::vector<std::string> handedOver;
  };
  // Everything but what was taken away, in the same order.
  std::vector<std::string> partlyDefault = kEverything;
  // Keeps kEverything's order and drops each path that appears among the missing ones.
  std::erase_if(partlyDefault, [&](const std::string& p) { return std::ranges::count(missing, p) > 0; });
  // The variant table hands over its own application and data folders plus the family's
  // Preferences entries. It never hands over the shared /Library folders or Lexora's data folders.
  const std::vector<std::string> partlyVariant = {
      "/Applications/Penbright.app",
      "~/Library/Preferences/RID.OVAZUVIVAVEVAV.LEXORA.PLIST",
      "~/Library/Preferences/rid.ovazuvivavevav.Lexora.plist",
      "~/Library/Preferences/rid.ovazuvivavevav.Snapwell",
      "~/Library/Preferences/rid.ovazuvivavevav.Unlisted.plist",
      "~/Library/Application Support/rid.ovazuvivavevav.Penbright",
      "~/Library/Application Support/PenbrightWeb",
  };
  const Case cases[] = {
      {"everything installed", false, true, kEverything},
      {"partly installed, default table", true, true, partlyDefault},
      {"partly installed, variant table", true, false, partlyVariant},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // With fake scripts the privileged script is recorded in fakeScripts rather than run, so
    // nothing is deleted between cases.
    Harness h(Harness::Scripts::Fake);
    install(h.tree);
    installDecoys(h.tree);
    if (c.partly) {
      // Items are removed after installing, so they are absent only when the run gathers.
      for (const auto& p : missing) std::filesystem::remove_all(h.tree.at(p));
      for (const auto& p : variantInstalled) h.tree.folder(p);
    }
    h.remover.UninstallOstrel(true, true, c.mainFamily);
    EXPECT_THAT(h.handedOver(), ElementsAreArray(c.handedOver));
    // The whole list goes into a single script, which asks for administrator privileges once.
    ASSERT_EQ(h.fakeScripts.scripts.size(), 1u);
    EXPECT_THAT(h.fakeScripts.scripts.back(), ::testing::EndsWith("\" with administrator privileges"));
  }
}

// Processes are listed in reverse table order, each twice, yet exactly one kill per product comes
// out, in table order. The run walks the table and ends only the first match for each identifier.
TEST(UninstallOstrel, EndsTheFirstProcessOfEachProductInTableOrder) {
  Harness h(Harness::Scripts::Fake);
  const std::vector<std::string> ids = bundleIDs(kTableA);
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
    h.processes.processes.push_back({*it});
    h.processes.processes.push_back({*it});  // a second copy is left running
  }
  // Pagerly's two exact-case copies come earlier in the list, so this upper-case one is never the
  // first match and keeps running.
  h.processes.processes.push_back({"RID.OVAZUVIVAVEVAV.PAGERLY"});

  // Applications only: with settings off, no killall or tccutil reaches the shell.
  h.remover.UninstallOstrel(true, false, true);

  EXPECT_THAT(h.processes.killedInOrder, ElementsAreArray(ids));
  EXPECT_FALSE(h.processes.processes.back().killed);
  EXPECT_THAT(h.shell.commands, IsEmpty());
}

// Settings only: the running product is left alone, and only kEverything from index 8 on is
// deleted, which covers Preferences, user Application Support and the group container.
TEST(UninstallOstrel, OnlySettingsLeavesProcessesAndApplicationsAlone) {
  Harness h(Harness::Scripts::Fake);
  install(h.tree);
  h.processes.processes = {{"rid.ovazuvivavevav.Lexora"}};

  h.remover.UninstallOstrel(false, true, true);

  EXPECT_FALSE(h.processes.processes[0].killed);
  EXPECT_THAT(h.deleted(), ElementsAreArray(slice(kEverything, 8, kEverything.size())));
  ASSERT_EQ(h.fakeScripts.scripts.size(), 1u);
  // The script ends without the administrator clause, since only the user's own items are in it.
  EXPECT_THAT(h.fakeScripts.scripts.back(), ::testing::EndsWith("; \""));  // no prompt
  // cfprefsd is ended first, then one reset per table product, all thirteen of them.
  std::vector<std::string> commands = {"killall cfprefsd"};
  for (const auto& c : tccCommands(kTableA)) commands.push_back(c);
  EXPECT_THAT(h.shell.commands, ElementsAreArray(commands));
}

// With both options off, nothing is ended, run or scripted, and the success text is the bare
// "Success!\n".
TEST(UninstallOstrel, NeitherOptionStillHandsOverOnce) {
  Harness h(Harness::Scripts::Fake);
  install(h.tree);
  h.processes.processes = {{"rid.ovazuvivavevav.Lexora"}};
  h.remover.UninstallOstrel(false, false, true);
  EXPECT_FALSE(h.processes.processes[0].killed);
  EXPECT_THAT(h.shell.commands, IsEmpty());
  EXPECT_THAT(h.fakeScripts.scripts, IsEmpty());
  EXPECT_THAT(h.report.successes, ElementsAre("Success!\n"));
}

// Penbright Web is listed first, yet Penbright is ended first, by table order. Lexora's process
// keeps running.
TEST(UninstallOstrel, TheVariantTableNeverTouchesTheSharedFolders) {
  Harness h(Harness::Scripts::Fake);
  install(h.tree);
  h.tree.folder("/Applications/Penbright.app");
  h.tree.folder("/Applications/Penbright Web.app");
  h.tree.folder("~/Library/Application Support/PenbrightWeb");
  h.processes.processes = {{"rid.ovazuvivavevav.PenbrightWeb"}, {"rid.ovazuvivavevav.Penbright"},
                           {"rid.ovazuvivavevav.Lexora"}};

  h.remover.UninstallOstrel(true, true, false);

  EXPECT_THAT(h.processes.killedInOrder,
              ElementsAre("rid.ovazuvivavevav.Penbright", "rid.ovazuvivavevav.PenbrightWeb"));
  // The variant table's deletions include the family's Preferences entries and group container,
  // but not /Library/Application Support, /Library/Speech or Lexora's data folders.
  EXPECT_THAT(h.deleted(),
              ElementsAre("/Applications/Penbright.app", "/Applications/Penbright Web.app",
                          "~/Library/Preferences/RID.OVAZUVIVAVEVAV.LEXORA.PLIST",
                          "~/Library/Preferences/rid.ovazuvivavevav.Lexora.plist",
                          "~/Library/Preferences/rid.ovazuvivavevav.Snapwell",
                          "~/Library/Preferences/rid.ovazuvivavevav.Unlisted.plist",
                          "~/Library/Application Support/PenbrightWeb",
                          "~/Library/Group Containers/group.rid.ovazuvivavevav.ostrel"));
  // Identifiers drop the space, so "Penbright Web" resets rid.ovazuvivavevav.PenbrightWeb.
  std::vector<std::string> commands = {"killall cfprefsd"};
  for (const auto& c : tccCommands({"Penbright", "Penbright Web"})) commands.push_back(c);
  EXPECT_THAT(h.shell.commands, ElementsAreArray(commands));
}

// What a run does to the world comes in its order: every product is ended
// before anything is looked at, or one still running writes its files again
// behind the gathering; the preferences daemon is ended before Preferences is
// listed, or it writes the settings back; every permission is reset before the
// data folders are looked up; and the deletion comes last.
TEST(UninstallOstrel, StepsActOnTheWorldInTheirOrder) {
  struct Case {
    bool uninstallApp, deleteSettings;
    std::vector<std::string> stages;
  };
  // The stage names from the journal, compared whole and in order. With settings off, the
  // killall-to-tccutil stages vanish. With applications off, "kill" and the first "child" vanish.
  const Case cases[] = {
      {true, true, {"kill", "child", "shell killall", "list", "shell tccutil", "child", "script"}},
      {true, false, {"kill", "child", "script"}},
      {false, true, {"shell killall", "list", "shell tccutil", "child", "script"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "uninstallApp " << c.uninstallApp << ", deleteSettings "
                                    << c.deleteSettings);
    Harness h(Harness::Scripts::Fake);
    install(h.tree);
    // Every table product has a running process, so any run that ends products records a kill.
    for (const auto& id : bundleIDs(kTableA)) h.processes.processes.push_back({id});
    h.remover.UninstallOstrel(c.uninstallApp, c.deleteSettings, true);
    EXPECT_THAT(doubles::stages(h.journal), ElementsAreArray(c.stages));
  }
}

// A fault at one place: which line is logged and what still goes.
TEST(UninstallOstrel, AFailingStepIsLoggedAndTheRunGoesOn) {
  struct Case {
    const char* name;
    std::function<void(Harness&)> fault;
    // The lines are matched as prefixes because the text after the colon depends on the failure.
    std::vector<std::string> lines;  // prefixes
    std::vector<std::string> handedOver;
  };
  const auto& all = kEverything;
  const std::vector<std::string> kPreferences = slice(all, 8, 12);
  // Returns kEverything in order, without the given paths.
  auto without = [&](const std::vector<std::string>& gone) {
    std::vector<std::string> v;
    for (const auto& i : all)
      if (std::find(gone.begin(), gone.end(), i) == gone.end()) v.push_back(i);
    return v;
  };
  // The parenthesised number names the failing step: 1 applications, 2 shared Application Support,
  // 3 Speech, 4 Preferences, 5 user Application Support, 6 the user library's group containers, 7
  // tccutil. The error number separates an absent item (1), a lookup (13), a listing (20) and a
  // shell failure (127). A fault ends only its own step.
  const std::vector<Case> cases = {
      {"no applications folder",
       [](Harness& h) { h.files.absentFolders = {StandardFolder::Applications}; },
       {"frmMain.UninstallOstrel (1) Error (1): "}, slice(all, 6, all.size())},
      {"lookup fails at Hueglass: earlier bundles stay, later ones are not gathered",
       [](Harness& h) { h.files.childRaises = "Hueglass.app"; },
       {"frmMain.UninstallOstrel (1) Error (13): lookup failed: Hueglass.app"},
       without({"/Applications/Hueglass.app", "/Applications/Formix.app",
                "/Applications/Rettel svenska.app"})},
      {"no shared application support",
       [](Harness& h) { h.files.absentFolders = {StandardFolder::SharedApplicationSupport}; },
       {"frmMain.UninstallOstrel (2) Error (1): "},
       without({"/Library/Application Support/Ostrel Software"})},
      {"no Speech item", [](Harness& h) { h.files.childAbsent = "Speech"; },
       {"frmMain.UninstallOstrel (3) Error (1): "}, without({"/Library/Speech/Ostrel Software"})},
      {"listing fails after one entry", [](Harness& h) { h.files.listingRaisesAfter = 1; },
       {"frmMain.UninstallOstrel (4) Error (20): listing failed"},
       without({"~/Library/Preferences/rid.ovazuvivavevav.Lexora.plist",
                "~/Library/Preferences/rid.ovazuvivavevav.Snapwell",
                "~/Library/Preferences/rid.ovazuvivavevav.Unlisted.plist"})},
      {"listing yields no item", [](Harness& h) { h.files.listingAbsentAt = 0; },
       {"frmMain.UninstallOstrel (4) Error (1): "}, without(kPreferences)},
      {"no preferences folder: quietly nothing",
       [](Harness& h) { h.files.absentFolders = {StandardFolder::UserPreferences}; }, {},
       without(kPreferences)},
      {"tccutil cannot run", [](Harness& h) { h.shell.failOn = "tccutil"; },
       {"frmMain.UninstallOstrel (7) Error (127): shell failed"}, all},
      {"no user application support",
       [](Harness& h) { h.files.absentFolders = {StandardFolder::UserApplicationSupport}; },
       {"frmMain.UninstallOstrel (5) Error (1): "},
       without({"~/Library/Application Support/rid.ovazuvivavevav.Lexora",
                "~/Library/Application Support/Lexora", "~/Library/Application Support/LexoraPlus"})},
      {"no user library", [](Harness& h) { h.files.absentFolders = {StandardFolder::UserLibrary}; },
       {"frmMain.UninstallOstrel (6) Error (1): "},
       without({"~/Library/Group Containers/group.rid.ovazuvivavevav.ostrel"})},
      {"no home folder: no user folder yields an item",
       [](Harness& h) {
         // With all three user folders absent, only steps 5 and 6 log, because a missing
         // Preferences folder is passed quietly. Only the eight system-wide items are handed over.
         h.files.absentFolders = {StandardFolder::UserLibrary, StandardFolder::UserPreferences,
                                  StandardFolder::UserApplicationSupport};
       },
       {"frmMain.UninstallOstrel (5) Error (1): ", "frmMain.UninstallOstrel (6) Error (1): "},
       slice(all, 0, 8)},
      {"no group containers: quietly nothing",
       [](Harness& h) { std::filesystem::remove_all(h.tree.at("~/Library/Group Containers")); }, {},
       without({"~/Library/Group Containers/group.rid.ovazuvivavevav.ostrel"})},
      {"processes cannot be read: every product logged, gathering goes on",
       [](Harness& h) { h.processes.processes = {{"x"}}; h.processes.failAt = 0; },
       std::vector<std::string>(13, "frmMain.KillProcessWithID Error (5): process vanished"), all},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h(Harness::Scripts::Fake);
    install(h.tree);
    c.fault(h);
    h.remover.UninstallOstrel(true, true, true);
    // Asserting the count first keeps the indexed prefix loop within both vectors.
    ASSERT_EQ(h.log.lines.size(), c.lines.size());
    for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_THAT(h.log.lines[i], StartsWith(c.lines[i]));
    EXPECT_THAT(h.deleted(), ElementsAreArray(c.handedOver));
    EXPECT_EQ(h.report.alerts.size(), 1u);  // the fake deletes nothing
  }
}

// "Success!" only when every place was looked at: a place that could not be
// read may still hold the family's items, while a missing folder holds none.
TEST(UninstallOstrel, SucceedsOnlyWhenEveryPlaceWasLookedAt) {
  namespace fs = std::filesystem;
  const auto& all = kEverything;
  struct Case {
    const char* name;
    std::function<void(Harness&)> fault;
    bool success;
    std::vector<std::string> left;
  };
  // A folder that does not exist counts as looked at. A failed lookup or an unreadable folder
  // withholds success and leaves that place's items in `left`, and a failed reset withholds
  // success with nothing left.
  const std::vector<Case> cases = {
      {"nothing amiss", [](Harness&) {}, true, {}},
      {"no applications folder", [](Harness& h) { fs::remove_all(h.tree.at("/Applications")); },
       true, {}},
      {"no Speech folder", [](Harness& h) { fs::remove_all(h.tree.at("/Library/Speech")); }, true,
       {}},
      {"no preferences folder",
       [](Harness& h) { fs::remove_all(h.tree.at("~/Library/Preferences")); }, true, {}},
      {"applications cannot be searched", [](Harness& h) { h.files.childRaises = "Lexora.app"; },
       false, slice(all, 0, 6)},
      {"preferences cannot be read",
       [](Harness& h) { h.files.unreadableFolders = {StandardFolder::UserPreferences}; }, false,
       slice(all, 8, 12)},
      {"user application support cannot be read",
       [](Harness& h) { h.files.unreadableFolders = {StandardFolder::UserApplicationSupport}; },
       false, slice(all, 12, 15)},
      {"privacy permissions cannot be reset", [](Harness& h) { h.shell.failOn = "tccutil"; },
       false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without fake scripts the handed-over items really go, so `left` is read from the tree
    // afterwards.
    Harness h;
    install(h.tree);
    c.fault(h);
    h.report.answers = {true};  // "Retry" once, then cancel

    h.remover.UninstallOstrel(true, true, true);

    if (c.success) {
      EXPECT_EQ(h.report.successes.size(), 1u);
      EXPECT_THAT(h.report.alerts, IsEmpty());
    } else {
      EXPECT_THAT(h.report.successes, IsEmpty());
      ASSERT_EQ(h.report.alerts.size(), 2u);  // the retry could not look there either
      EXPECT_EQ(h.report.alerts[0].explanation, "Did you enter your admin password?");
    }
    EXPECT_THAT(h.tree.present(all), ElementsAreArray(c.left));
  }
}

// Errors outside the steps end the run before anything is deleted.
TEST(UninstallOstrel, AnErrorOutsideTheStepsDeletesNothing) {
  struct Case {
    const char* name;
    std::function<void(Harness&)> fault;
    std::string line;
  };
  // Faults that escape a step's own handling are logged once, as the outer line with no step
  // number. The run then stops before the script, the reset commands and any report.
  const Case cases[] = {
      {"killall cannot run", [](Harness& h) { h.shell.failOn = "killall"; },
       "frmMain.UninstallOstrel Error (127): shell failed"},
      {"a step's own log line fails",
       [](Harness& h) {
         h.files.absentFolders = {StandardFolder::Applications};
         // Only the first write fails, which is step 1's own line. The error leaves the step and
         // the outer line is written.
         h.log.failWrites = 1;
       },
       "frmMain.UninstallOstrel Error (77): log unavailable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h(Harness::Scripts::Fake);
    install(h.tree);
    c.fault(h);
    h.remover.UninstallOstrel(true, true, true);
    EXPECT_THAT(h.log.lines, ElementsAre(c.line));
    EXPECT_THAT(h.fakeScripts.scripts, IsEmpty());
    EXPECT_THAT(h.report.alerts, IsEmpty());
    EXPECT_THAT(h.report.successes, IsEmpty());
    // killall comes before every reset, so its failure means no tccutil line reached the shell.
    for (const auto& c2 : h.shell.commands) EXPECT_THAT(c2, ::testing::Not(StartsWith("tccutil")));
  }
}

// When the outer log line fails as well, the PlatformError leaves UninstallOstrel. With
// applications off, killall is the first call, and its failure is what reaches the outer handler.
TEST(UninstallOstrel, AFailingOuterLogLineReachesTheCaller) {
  Harness h(Harness::Scripts::Fake);
  h.shell.failOn = "killall";
  h.log.failWrites = 1;
  EXPECT_THROW(h.remover.UninstallOstrel(false, true, true), platform::PlatformError);
}

// The real shell finds killall and tccutil on PATH; shims record what ran.
TEST(UninstallOstrel, RunsTheSettingsCommandsThroughTheShell) {
  Harness h(Harness::Scripts::Fake);
  const auto shims = h.tree.base() / "bin";
  const auto record = h.tree.base() / "commands.txt";
  std::filesystem::create_directories(shims);
  for (const char* tool : {"killall", "tccutil"}) {
    // Each shim appends its own name and arguments to the record file, so the lines read back are
    // the commands exactly as the shell ran them.
    std::ofstream(shims / tool) << "#!/bin/sh\necho \"$(basename \"$0\") $*\" >> '"
                                << record.string() << "'\n";
    // owner_all makes the shims executable. Being first on PATH, they run instead of any installed
    // killall or tccutil.
    std::filesystem::permissions(shims / tool, std::filesystem::perms::owner_all);
  }
  const std::string oldPath = std::getenv("PATH");
  setenv("PATH", (shims.string() + ":" + oldPath).c_str(), 1);
  platform::PosixShell shell;
  // Assembled like the harness's remover, but with the real PosixShell in place of the shell
  // double.
  removal::Remover remover({h.files, h.processes, shell, h.fakeScripts, h.log}, h.report, {});

  // Settings only, on the variant table: cfprefsd is ended, then Penbright's two products are
  // reset in table order.
  remover.UninstallOstrel(false, true, false);
  setenv("PATH", oldPath.c_str(), 1);

  std::ifstream in(record);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  EXPECT_THAT(lines, ElementsAre("killall cfprefsd",
                                 "tccutil reset All rid.ovazuvivavevav.Penbright",
                                 "tccutil reset All rid.ovazuvivavevav.PenbrightWeb"));
}
