// The main window in a real display: design, opening, the enabling rule, the
// buttons and keys, and the deletion step's dialogs.

#include <gmock/gmock.h>
#include <wx/display.h>
#include <wx/translation.h>

#include "doubles/CatalogueFolder.h"
#include "gui/GuiSupport.h"
#include "platform/Errors.h"
#include "ui/Design.h"
#include "ui/MainWindowReport.h"
#include "ui/frmMain.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using ui::frmMain;

namespace {

// Records each routine call as text with its flags; when fail is set it throws code 42 before
// recording, so a failed call leaves calls unchanged.
struct RecordingRoutines : removal::FamilyRoutines {
  void UninstallOstrel(bool a, bool d, bool m) override {
    record("UninstallOstrel(" + flag(a) + ", " + flag(d) + ", " + flag(m) + ")");
  }
  void UninstallTolvane(bool a, bool d) override {
    record("UninstallTolvane(" + flag(a) + ", " + flag(d) + ")");
  }
  static std::string flag(bool b) { return b ? "true" : "false"; }
  void record(const std::string& call) {
    if (fail) throw platform::PlatformError(42, "routine failed");
    calls.push_back(call);
  }
  std::vector<std::string> calls;
  bool fail = false;
};

// The window context built here points at this fixture's routines, log and quits, so each test
// reads what the window did from them.
class Window : public ::testing::Test {
 protected:
  void TearDown() override {
    // The window is single, so one left open would be handed back by the next test's Open;
    // destroying it and settling lets the deferred deletion finish first.
    if (frmMain::HasInstance()) frmMain::Instance().Destroy();
    settle();
    // Drops any catalogue a test installed, so later tests see the English defaults.
    wxTranslations::Set(nullptr);
  }
  ui::WindowContext context(ui::WindowChoices choices = {}, removal::BuildEdition edition = {}) {
    // The quit callback only records the exit code, so Cancel and Escape can be checked without
    // ending the test program.
    return {routines, log, edition, choices, [this](int code) { quits.push_back(code); }};
  }
  frmMain& open(ui::WindowChoices choices = {}, removal::BuildEdition edition = {}) {
    frmMain& window = frmMain::Open(context(choices, edition));
    // Settling lets the events raised while opening run before the test looks at the window.
    settle();
    return window;
  }
  static void useFrenchCatalogue() {
    // Set comes before the assert, so if the catalogue cannot be added, TearDown still removes
    // these translations.
    doubles::addCatalogueFolder(GUI_LOCALE_DIR);
    auto* translations = new wxTranslations;
    translations->SetLanguage("fr");
    wxTranslations::Set(translations);
    ASSERT_TRUE(translations->AddCatalog(App::kCatalogueDomain));
  }
  static wxRect rectOf(wxWindow* control) {
    // Position and size relative to the parent, for comparing with the designed rectangles.
    return {control->GetPosition(), control->GetSize()};
  }

  RecordingRoutines routines;
  doubles::RecordingLog log;
  std::vector<int> quits;
};

}  // namespace

TEST_F(Window, OpensAsDesigned) {
  frmMain& w = open();

  EXPECT_EQ(w.GetTitle(), "Lexora Uninstaller");
  EXPECT_EQ(w.GetClientSize(), wxSize(340, 160));
  EXPECT_TRUE(w.IsShown());
  const long style = w.GetWindowStyleFlag();
  EXPECT_TRUE(style & wxCLOSE_BOX);
  EXPECT_FALSE(style & (wxRESIZE_BORDER | wxMAXIMIZE_BOX | wxMINIMIZE_BOX));
  // With no resize border and the minimum equal to the maximum, the client size stays at the
  // designed 340 by 160.
  EXPECT_EQ(w.GetMinClientSize(), w.GetMaxClientSize());
  // The window's centre is compared with the first display's centre within 2 pixels, allowing for
  // rounding when sizes are halved.
  const wxRect screen = wxDisplay(0u).GetGeometry();
  const wxPoint centre = w.GetScreenRect().GetPosition() + w.GetSize() / 2;
  EXPECT_NEAR(centre.x, screen.GetWidth() / 2, 2);
  EXPECT_NEAR(centre.y, screen.GetHeight() / 2, 2);

  EXPECT_EQ(w.btnOK()->GetLabel(), "Go!");
  EXPECT_EQ(w.btnCancel()->GetLabel(), "Cancel");
  EXPECT_EQ(w.chkUninstallApp()->GetLabel(), "Uninstall Lexora apps and voices");
  EXPECT_EQ(w.chkDeleteSettings()->GetLabel(), "Delete settings");
  EXPECT_EQ(rectOf(w.btnOK()), wxRect(200, 120, 120, 20));
  EXPECT_EQ(rectOf(w.chkDeleteSettings()), wxRect(20, 46, 300, 20));
  EXPECT_EQ(rectOf(w.btnCancel()), wxRect(20, 120, 120, 20));
  EXPECT_EQ(rectOf(w.chkUninstallApp()), wxRect(20, 12, 300, 20));
  EXPECT_TRUE(w.chkUninstallApp()->GetValue());
  EXPECT_FALSE(w.chkDeleteSettings()->GetValue());
  EXPECT_TRUE(w.btnOK()->IsEnabled());
  EXPECT_TRUE(w.btnCancel()->IsEnabled());
  EXPECT_EQ(w.GetDefaultItem(), w.btnOK());

  // Children are listed in creation order, which wxWidgets uses as the tab order.
  std::vector<std::string> tabOrder;
  for (wxWindow* child : w.btnOK()->GetParent()->GetChildren())
    tabOrder.push_back(child->GetName().utf8_string());
  EXPECT_THAT(tabOrder, ElementsAre("btnOK", "chkDeleteSettings", "btnCancel", "chkUninstallApp"));
  EXPECT_THAT(log.lines, IsEmpty());
}

TEST_F(Window, IsOneWindowReachedByName) {
  frmMain& first = open();
  // A second Open with a fresh context returns the window already open, and only one top-level
  // window exists.
  EXPECT_EQ(&frmMain::Open(context()), &first);
  EXPECT_EQ(&frmMain::Instance(), &first);
  EXPECT_EQ(wxTopLevelWindows.GetCount(), 1u);
}

TEST_F(Window, OpeningFillsInTheProductWordWhereverTheTextPutsIt) {
  ASSERT_NO_FATAL_FAILURE(useFrenchCatalogue());

  frmMain& w = open();
  // The French title has no product word, so none appears, while the first box's French text
  // places it twice.
  EXPECT_EQ(w.GetTitle(), wxString::FromUTF8("Désinstallation"));
  EXPECT_EQ(w.chkUninstallApp()->GetLabel(), "Supprimer Lexora et les voix de Lexora");
  EXPECT_EQ(w.btnOK()->GetLabel(), "Allez !");
  frmMain::Instance().Destroy();
  settle();

  // The second choice picks the other text key for the first box; in English both keys read the
  // same, in French they differ.
  frmMain& other = open({false, true});
  EXPECT_EQ(other.chkUninstallApp()->GetLabel(), "Supprimer les apps Lexora");
}

// GTK lays a control out within the width it is given, whatever its caption
// asks for: a longer caption would be cut mid-letter, and GTK complains of it.
TEST_F(Window, ACaptionWiderThanItsControlEndsInAnEllipsis) {
  ASSERT_NO_FATAL_FAILURE(useFrenchCatalogue());
  frmMain& w = open();
  // Both captions are too wide for their controls in French.
  const std::pair<wxControl*, std::string> tooWide[] = {
      {w.chkDeleteSettings(), App::strDeleteSettings("")}, {w.btnCancel(), App::strCancel("")}};
  for (const auto& [control, caption] : tooWide) {
    SCOPED_TRACE(caption);
    const wxString shown = control->GetLabel();
    ASSERT_TRUE(shown.EndsWith("...")) << shown;
    // Dropping the three dots must leave a leading part of the full translated caption, so the
    // text was cut rather than replaced.
    EXPECT_TRUE(wxString::FromUTF8(caption).StartsWith(shown.Left(shown.length() - 3))) << shown;
    EXPECT_GT(shown.length(), 10u) << "the caption is cut shorter than the control needs";
    // After cutting, the control's best width is no more than the width it was given.
    EXPECT_LE(control->GetBestSize().GetWidth(), control->GetSize().GetWidth());
  }
  // Those that fit are left whole.
  EXPECT_EQ(w.chkUninstallApp()->GetLabel(), "Supprimer Lexora et les voix de Lexora");
  EXPECT_EQ(w.btnOK()->GetLabel(), "Allez !");
}

TEST_F(Window, BuildChoicesSetHeightAndCaption) {
  struct Case {
    ui::WindowChoices choices;
    int height, buttonTop;
  };
  // The first choice sets the height, 126 when true and 160 otherwise; the buttons keep 40 above
  // the bottom edge (160−40=120, 126−40=86) while the boxes stay put.
  for (const Case& c : {Case{{false, false}, 160, 120}, Case{{true, false}, 126, 86},
                        Case{{false, true}, 160, 120}, Case{{true, true}, 126, 86}}) {
    SCOPED_TRACE(c.height);
    frmMain& w = open(c.choices);
    EXPECT_EQ(w.GetClientSize(), wxSize(340, c.height));
    EXPECT_EQ(rectOf(w.btnOK()), wxRect(200, c.buttonTop, 120, 20));
    EXPECT_EQ(rectOf(w.btnCancel()), wxRect(20, c.buttonTop, 120, 20));
    EXPECT_EQ(rectOf(w.chkUninstallApp()), wxRect(20, 12, 300, 20));
    EXPECT_EQ(rectOf(w.chkDeleteSettings()), wxRect(20, 46, 300, 20));
    EXPECT_EQ(w.chkUninstallApp()->GetLabel(), "Uninstall Lexora apps and voices");
    // Destroyed each round so the next Open makes a new window with the new choices instead of
    // returning this one.
    w.Destroy();
    settle();
  }
}

TEST_F(Window, GoIsEnabledExactlyWhileABoxIsChecked) {
  frmMain& w = open();
  struct Step {
    bool uninstall, settings, enabled;
  };
  // Go is enabled when either box is checked and disabled only when both are clear, including
  // after being enabled again.
  for (const Step& s : {Step{false, false, false}, Step{false, true, true}, Step{true, true, true},
                        Step{true, false, true}, Step{false, false, false}, Step{true, false, true}}) {
    // setChecked raises an event only on a change, so steps that leave a box as it was raise
    // nothing for it.
    setChecked(w.chkUninstallApp(), s.uninstall);
    setChecked(w.chkDeleteSettings(), s.settings);
    EXPECT_EQ(w.btnOK()->IsEnabled(), s.enabled) << s.uninstall << s.settings;
  }
}

TEST_F(Window, GoHandsTheBoxesToTheEditionsRoutine) {
  struct Case {
    removal::BuildEdition edition;
    bool uninstall, settings;
    std::string call;
  };
  // An edition with its first field set, or with both clear, goes to UninstallOstrel with that
  // first field as the third flag; {false, true} goes to UninstallTolvane. The other flags are the
  // boxes as ticked.
  const Case cases[] = {
      {{true, true}, false, true, "UninstallOstrel(false, true, true)"},
      {{true, true}, true, true, "UninstallOstrel(true, true, true)"},
      {{true, false}, true, false, "UninstallOstrel(true, false, true)"},
      {{false, true}, true, true, "UninstallTolvane(true, true)"},
      {{false, true}, false, true, "UninstallTolvane(false, true)"},
      {{false, false}, true, false, "UninstallOstrel(true, false, false)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    routines.calls.clear();
    // Opened per case because the edition comes with the context at opening.
    frmMain& w = open({}, c.edition);
    setChecked(w.chkUninstallApp(), c.uninstall);
    setChecked(w.chkDeleteSettings(), c.settings);
    click(w.btnOK());
    EXPECT_THAT(routines.calls, ElementsAre(c.call));
    // The product word stays, whichever family the build removes.
    EXPECT_EQ(w.GetTitle(), "Lexora Uninstaller");
    w.Destroy();
    settle();
  }
}

TEST_F(Window, AFailingRoutineIsLoggedAndTheWindowStays) {
  // Every routine call throws code 42, which Go's handler must catch and log under its own name.
  routines.fail = true;
  frmMain& w = open();
  click(w.btnOK());
  EXPECT_THAT(log.lines, ElementsAre("frmMain.btnOK.Pressed Error (42): routine failed"));
  EXPECT_TRUE(frmMain::HasInstance());
}

TEST_F(Window, AnOpeningErrorIsLoggedAndTheWindowOpensAllTheSame) {
  // Destroys the first box right after the controls are made, so Opening is expected to meet an
  // error and log code 1.
  struct WithoutFirstBox : frmMain {
    using frmMain::frmMain;
    void CreateControls0() override {
      frmMain::CreateControls0();
      chkUninstallApp()->Destroy();
    }
  };
  // Made with new and built by hand, so this subclass is the one that gets built.
  auto* w = new WithoutFirstBox(context({true, false}));
  w->Build();
  settle();
  EXPECT_THAT(log.lines, ElementsAre(StartsWith("frmMain.Opening Error (1): ")));
  EXPECT_EQ(w->GetTitle(), "Lexora Uninstaller");
  // 126 is the height that choices {true, false} give, so the size was still applied despite the
  // error.
  EXPECT_EQ(w->GetClientSize(), wxSize(340, 126));
  EXPECT_TRUE(w->IsShown());
}

TEST_F(Window, CancelAndEscapeQuitWithZeroAndReturnPressesGo) {
  frmMain& w = open();
  // Cancel and Escape both call the quit callback with 0 and run no routine.
  click(w.btnCancel());
  pressKey(w.chkDeleteSettings(), WXK_ESCAPE);
  EXPECT_THAT(quits, ElementsAre(0, 0));
  EXPECT_THAT(routines.calls, IsEmpty());

  // Return from a box presses Go with the initial ticks: uninstall on, settings off.
  pressKey(w.chkUninstallApp(), WXK_RETURN);
  EXPECT_THAT(routines.calls, ElementsAre("UninstallOstrel(true, false, true)"));
  setChecked(w.chkUninstallApp(), false);
  pressKey(w.chkUninstallApp(), WXK_RETURN);  // "Go!" is disabled now
  EXPECT_EQ(routines.calls.size(), 1u);
}

// Return presses the push button it comes from, else "Go!"; Escape presses
// "Cancel". A key that finds its button disabled is left to the control.
TEST_F(Window, KeysPressTheFocusedOrTheDesignedButton) {
  // The Go call expected from the initial ticks and the default edition.
  const std::vector<std::string> go{"UninstallOstrel(true, false, true)"}, none;
  struct Case {
    const char* from;  // the control the key comes from
    int key;
    bool goEnabled, cancelEnabled;
    std::vector<int> quits;
    std::vector<std::string> calls;
  };
  // Return or numpad Enter on Cancel presses Cancel even with Go disabled, and falls to Go when
  // Cancel is disabled; from other controls Return presses Go if it is enabled. Escape presses
  // Cancel unless it is disabled, and Space is not taken by this route.
  const Case cases[] = {
      {"btnCancel", WXK_RETURN, true, true, {0}, none},
      {"btnCancel", WXK_NUMPAD_ENTER, true, true, {0}, none},
      {"btnCancel", WXK_RETURN, false, true, {0}, none},
      {"btnCancel", WXK_RETURN, true, false, {}, go},
      {"btnOK", WXK_RETURN, true, true, {}, go},
      {"btnOK", WXK_NUMPAD_ENTER, true, true, {}, go},
      {"chkDeleteSettings", WXK_RETURN, true, true, {}, go},
      {"chkUninstallApp", WXK_NUMPAD_ENTER, true, true, {}, go},
      {"frmMain", WXK_RETURN, true, true, {}, go},
      {"chkDeleteSettings", WXK_RETURN, false, true, {}, none},
      {"btnOK", WXK_ESCAPE, true, true, {0}, none},
      {"chkUninstallApp", WXK_ESCAPE, true, true, {0}, none},
      {"chkDeleteSettings", WXK_ESCAPE, true, false, {}, none},
      {"btnCancel", WXK_SPACE, true, true, {}, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " key " + std::to_string(c.key) +
                 (c.goEnabled ? "" : ", Go disabled") +
                 (c.cancelEnabled ? "" : ", Cancel disabled"));
    quits.clear();
    routines.calls.clear();
    frmMain& w = open();
    // Unticking the first box is enough to disable Go, since the second starts unticked.
    if (!c.goEnabled) setChecked(w.chkUninstallApp(), false);
    ASSERT_EQ(w.btnOK()->IsEnabled(), c.goEnabled);
    // Cancel has no enabling rule of its own, so the test sets it directly.
    w.btnCancel()->Enable(c.cancelEnabled);
    // Found by window name, the same names the tab-order check reads.
    wxWindow* from = wxWindow::FindWindowByName(c.from, &w);
    ASSERT_NE(from, nullptr);
    pressKey(from, c.key);
    EXPECT_EQ(quits, c.quits);
    EXPECT_EQ(routines.calls, c.calls);
    w.Destroy();
    settle();
  }
}

TEST_F(Window, TheCloseBoxEndsTheWindow) {
  frmMain& w = open();
  // Close succeeds and ends the window without calling the quit callback, unlike Cancel and
  // Escape.
  EXPECT_TRUE(w.Close());
  settle();
  EXPECT_FALSE(frmMain::HasInstance());
  EXPECT_THAT(quits, IsEmpty());
}

// The alert stands alone: it needs no main window.
TEST_F(Window, TheIncompleteAlertIsACautionWithRetryAndTheDialogsCancel) {
  // The alert is shown below with no main window open.
  ASSERT_FALSE(frmMain::HasInstance());
  ui::MainWindowReport report;
  struct Case {
    std::string explanation;
    int answer;
    bool retry;
  };
  for (const Case& c : {Case{"Did you enter your admin password?", wxID_OK, true},
                        Case{"", wxID_CANCEL, false}}) {
    SeenMessage seen;
    // Starts opposite to the expected answer so the check proves the call set it.
    bool retry = !c.retry;
    wxTEST_DIALOG(
        retry = report.showIncompleteAlert({"Uninstall incomplete", c.explanation, "Retry"}),
        ExpectMessage(c.answer, &seen));
    EXPECT_EQ(retry, c.retry);
    EXPECT_EQ(seen.message, "Uninstall incomplete");
    EXPECT_EQ(seen.extendedMessage, c.explanation);
    EXPECT_EQ(seen.okLabel, "Retry");
    EXPECT_TRUE(seen.style & wxICON_WARNING);
    EXPECT_TRUE(seen.style & wxCANCEL);
    // The Cancel button keeps the toolkit's default label, taken from a fresh dialog so the check
    // holds in any language.
    EXPECT_EQ(seen.cancelLabel, wxMessageDialog(nullptr, "").GetCancelLabel().utf8_string());
  }
}

TEST_F(Window, SuccessIsAOneButtonBoxAndThenTheWindowCloses) {
  open();
  ui::MainWindowReport report;
  SeenMessage seen;
  wxTEST_DIALOG(report.showSuccess("Success!\n\nLexora is uninstalled"),
                ExpectMessage(wxID_OK, &seen));
  EXPECT_EQ(seen.message, "Success!\n\nLexora is uninstalled");
  // No Cancel, Yes/No or warning icon: a plain OK box.
  EXPECT_FALSE(seen.style & (wxCANCEL | wxYES_NO | wxICON_WARNING));
  report.closeMainWindow();
  settle();
  EXPECT_FALSE(frmMain::HasInstance());
  // With the window gone, closing again throws NilObjectError rather than doing nothing.
  EXPECT_THROW(report.closeMainWindow(), platform::NilObjectError);
}

// Given no parent, the toolkit would pick the open main window as one.
TEST_F(Window, TheDialogsHaveNoParentEvenWhileTheWindowIsOpen) {
  open();
  ASSERT_NE(wxTheApp->GetTopWindow(), nullptr);
  ui::MainWindowReport report;
  // Both records start with the top window as parent, so a null afterwards shows that
  // ExpectMessage overwrote it with the dialog's real parent.
  SeenMessage alert{{}, {}, {}, {}, 0, wxTheApp->GetTopWindow()};
  SeenMessage success = alert;
  wxTEST_DIALOG(report.showIncompleteAlert({"Uninstall incomplete", "", "Retry"}),
                ExpectMessage(wxID_CANCEL, &alert));
  wxTEST_DIALOG(report.showSuccess("Success!\n"), ExpectMessage(wxID_OK, &success));
  EXPECT_EQ(alert.parent, nullptr);
  EXPECT_EQ(success.parent, nullptr);
}

TEST(WindowDesign, LockedEdgesKeepTheirDistance) {
  using ui::anchoredRect;
  using ui::kControlDesigns;
  // Buttons follow the bottom edge; the boxes stretch with the width and stay put.
  EXPECT_EQ(anchoredRect(kControlDesigns[0], 340, 126), (ui::Rect{200, 86, 120, 20}));
  EXPECT_EQ(anchoredRect(kControlDesigns[2], 400, 126), (ui::Rect{20, 86, 120, 20}));
  // Button 0 keeps 20 from the right edge (340−200−120=20, 400−260−120=20) and 40 from the bottom
  // at either height; box 3 keeps its left edge and grows from 300 to 360 wide at width 400.
  EXPECT_EQ(anchoredRect(kControlDesigns[0], 400, 160), (ui::Rect{260, 120, 120, 20}));
  EXPECT_EQ(anchoredRect(kControlDesigns[3], 400, 126), (ui::Rect{20, 12, 360, 20}));
}
