#pragma once
// The program's only window: two check boxes, "Cancel" and "Go!". It reads its
// boxes and hands them to the family routine the build edition selects; all the
// work happens below it.

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <functional>
#include <string>

#include "platform/SystemLog.h"
#include "removal/Edition.h"
#include "ui/WindowChoices.h"

namespace ui {

struct WindowContext {
  removal::FamilyRoutines& routines;
  platform::SystemLog& log;
  removal::BuildEdition edition;
  WindowChoices choices;
  std::function<void(int exitCode)> quit;  // quits the application
};

class frmMain : public wxFrame {
 public:
  // Builds and opens the window, unless it is open already; either way returns it.
  static frmMain& Open(const WindowContext& context);
  // The one window, reached by name from anywhere; raises NilObjectError when
  // there is none.
  static frmMain& Instance();
  static bool HasInstance();

  explicit frmMain(const WindowContext& context);
  ~frmMain() override;

  // Lays the window out, creates its controls, shows it and raises Opening.
  void Build();

  // Controls by name: null when the window holds no control of that name;
  // a control of another kind raises.
  wxButton* btnOK() const;
  wxButton* btnCancel() const;
  wxCheckBox* chkDeleteSettings() const;
  wxCheckBox* chkUninstallApp() const;

  void Event_Opening();
  void btnOK_Pressed();
  void btnCancel_Pressed();
  void chkDeleteSettings_ValueChanged();
  void chkUninstallApp_ValueChanged();
  static bool IsEventImplemented(const std::string& name);

  // Sets the content height; controls locked to the bottom move with it.
  void SetContentHeight(int height);

 protected:
  // Named apart from wxWindow::Layout, which sizers own.
  virtual void LayoutWindow();
  virtual void CreateControls();
  virtual void CreateControls0();

 private:
  void EnableGoForCheckedBoxes();
  void ArrangeControls();
  void OnCharHook(wxKeyEvent& event);
  static void Press(wxButton* button);

  WindowContext context_;
  wxPanel* content_ = nullptr;
  static frmMain* instance_;
};

}  // namespace ui
