#include "ui/frmMain.h"

#include "app/App.h"
#include "platform/Errors.h"
#include "removal/ErrorLine.h"
#include "ui/Caption.h"
#include "ui/Design.h"

namespace ui {
namespace {

constexpr int kCastErrorNumber = 2;

wxString text(const std::string& utf8) { return wxString::FromUTF8(utf8); }

// Using a control the window does not hold raises, as using any absent object does.
template <class Control>
Control* required(Control* control) {
  if (control == nullptr) throw platform::NilObjectError();
  return control;
}

template <class Control>
Control* findControl(const wxWindow* window, const char* name) {
  wxWindow* found = wxWindow::FindWindowByName(name, const_cast<wxWindow*>(window));
  if (found == nullptr) return nullptr;
  auto* control = dynamic_cast<Control*>(found);
  if (control == nullptr)
    throw platform::PlatformError(kCastErrorNumber, std::string(name) + " is of another kind");
  return control;
}

// Each control's Pressed or ValueChanged event goes to the handler of its name.
using Handler = void (frmMain::*)();
struct Binding {
  const char* control;
  Handler handler;
};
constexpr Binding kBindings[] = {
    {"btnOK", &frmMain::btnOK_Pressed},
    {"chkDeleteSettings", &frmMain::chkDeleteSettings_ValueChanged},
    {"btnCancel", &frmMain::btnCancel_Pressed},
    {"chkUninstallApp", &frmMain::chkUninstallApp_ValueChanged},
};

Handler handlerFor(const char* control) {
  for (const Binding& binding : kBindings)
    if (std::string(binding.control) == control) return binding.handler;
  return nullptr;
}

// The push button the design gives `role` (isDefault, isCancel), if the window holds it.
wxButton* designedButton(const wxWindow* window, bool ControlDesign::*role) {
  for (const ControlDesign& design : kControlDesigns)
    if (design.kind == ControlKind::PushButton && design.*role)
      return findControl<wxButton>(window, design.name);
  return nullptr;
}

bool isEnabledButton(const wxButton* button) { return button != nullptr && button->IsEnabled(); }

long frameStyle(const WindowDesign& d) {
  long style = wxCAPTION | wxSYSTEM_MENU | wxCLIP_CHILDREN;
  if (d.hasCloseButton) style |= wxCLOSE_BOX;
  if (d.hasMinimizeButton) style |= wxMINIMIZE_BOX;
  if (d.hasMaximizeButton) style |= wxMAXIMIZE_BOX;
  if (d.resizeable) style |= wxRESIZE_BORDER;
  return style;
}

}  // namespace

frmMain* frmMain::instance_ = nullptr;

frmMain& frmMain::Open(const WindowContext& context) {
  if (instance_ == nullptr) (new frmMain(context))->Build();
  return *instance_;
}

frmMain& frmMain::Instance() {
  if (instance_ == nullptr) throw platform::NilObjectError();
  return *instance_;
}

bool frmMain::HasInstance() { return instance_ != nullptr; }

frmMain::frmMain(const WindowContext& context)
    : wxFrame(nullptr, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
              frameStyle(kWindowDesign), "frmMain"),
      context_(context) {
  // Known by name from the moment it exists, so Opening reaches this same window.
  instance_ = this;
}

frmMain::~frmMain() {
  if (instance_ == this) instance_ = nullptr;
}

void frmMain::Build() {
  LayoutWindow();
  CreateControls();
  if (kWindowDesign.visible) Show();
  Event_Opening();
}

void frmMain::LayoutWindow() {
  SetTitle(text(App::strTitle("")));
  // No background colour of the window's own: the system's shows.
  content_ = new wxPanel(this, wxID_ANY);
  SetContentHeight(kWindowDesign.height);
  if (kWindowDesign.defaultLocation == 2) CentreOnScreen();
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    ArrangeControls();
    event.Skip();
  });
  Bind(wxEVT_CHAR_HOOK, &frmMain::OnCharHook, this);
}

void frmMain::CreateControls() { CreateControls0(); }

void frmMain::CreateControls0() {
  for (const ControlDesign& design : kControlDesigns) {
    const Rect& r = design.rect;
    const wxString caption = text(catalogueText(design.caption));
    wxControl* control = nullptr;
    if (design.kind == ControlKind::PushButton) {
      auto* button = new wxButton(content_, wxID_ANY, caption, wxPoint(r.left, r.top),
                                  wxSize(r.width, r.height), 0, wxDefaultValidator, design.name);
      if (design.isDefault) button->SetDefault();
      control = button;
    } else {
      auto* box = new wxCheckBox(content_, wxID_ANY, caption, wxPoint(r.left, r.top),
                                 wxSize(r.width, r.height), 0, wxDefaultValidator, design.name);
      box->SetValue(design.checked);
      control = box;
    }
    setFittedCaption(control, caption);
    control->Enable(true);
    control->Show(true);
    // Bound after the initial state is set, so setting it raises nothing.
    const Handler handler = handlerFor(design.name);
    const auto& event =
        design.kind == ControlKind::PushButton ? wxEVT_BUTTON : wxEVT_CHECKBOX;
    control->Bind(event, [this, handler](wxCommandEvent&) { (this->*handler)(); });
  }
  // Tab order follows the designs' tab indexes.
  wxWindow* previous = nullptr;
  for (int index = 0; index < static_cast<int>(kControlDesigns.size()); ++index) {
    for (const ControlDesign& design : kControlDesigns) {
      if (design.tabIndex != index) continue;
      wxWindow* control = FindWindowByName(design.name, this);
      if (previous != nullptr) control->MoveAfterInTabOrder(previous);
      previous = control;
    }
  }
  ArrangeControls();
}

wxButton* frmMain::btnOK() const { return findControl<wxButton>(this, "btnOK"); }
wxButton* frmMain::btnCancel() const { return findControl<wxButton>(this, "btnCancel"); }
wxCheckBox* frmMain::chkDeleteSettings() const {
  return findControl<wxCheckBox>(this, "chkDeleteSettings");
}
wxCheckBox* frmMain::chkUninstallApp() const {
  return findControl<wxCheckBox>(this, "chkUninstallApp");
}

void frmMain::SetContentHeight(int height) {
  const wxSize size(kWindowDesign.width, height);
  // Not resizeable by the user: the limits follow whatever code sets.
  SetMinClientSize(wxDefaultSize);
  SetMaxClientSize(wxDefaultSize);
  SetClientSize(size);
  SetMinClientSize(size);
  SetMaxClientSize(size);
  if (content_ != nullptr) content_->SetSize(size);
  ArrangeControls();
}

void frmMain::ArrangeControls() {
  const wxSize size = GetClientSize();
  for (const ControlDesign& design : kControlDesigns) {
    wxWindow* control = FindWindowByName(design.name, this);
    if (control == nullptr) continue;
    const Rect r = anchoredRect(design, size.GetWidth(), size.GetHeight());
    control->SetSize(r.left, r.top, r.width, r.height);
  }
}

void frmMain::Event_Opening() {
  try {
    SetTitle(text(openingTitle()));
    Instance().SetContentHeight(openingHeight(context_.choices));
    setFittedCaption(required(chkUninstallApp()), text(openingUninstallCaption(context_.choices)));
  } catch (...) {
    removal::logCaughtError(context_.log, "frmMain.Opening");
  }
}

void frmMain::EnableGoForCheckedBoxes() {
  wxButton* go = required(btnOK());
  const bool anyChecked =
      required(chkDeleteSettings())->GetValue() || required(chkUninstallApp())->GetValue();
  go->Enable(anyChecked);
}

void frmMain::chkDeleteSettings_ValueChanged() { EnableGoForCheckedBoxes(); }
void frmMain::chkUninstallApp_ValueChanged() { EnableGoForCheckedBoxes(); }

void frmMain::btnCancel_Pressed() { context_.quit(0); }

void frmMain::btnOK_Pressed() {
  try {
    const bool uninstallApp = required(chkUninstallApp())->GetValue();
    const bool deleteSettings = required(chkDeleteSettings())->GetValue();
    removal::runEditionRoutine(context_.edition, context_.routines, uninstallApp, deleteSettings);
  } catch (...) {
    removal::logCaughtError(context_.log, "frmMain.btnOK.Pressed");
  }
}

bool frmMain::IsEventImplemented(const std::string& name) { return name == "Opening"; }

void frmMain::Press(wxButton* button) {
  wxCommandEvent event(wxEVT_BUTTON, button->GetId());
  event.SetEventObject(button);
  button->ProcessWindowEvent(event);
}

// A frame here neither presses a button for Return nor for Escape by itself,
// so the window does, as a Mac window does: Escape presses the cancel button,
// Return the push button that has the focus, else the default one. A focused
// "Cancel" must never turn Return into "Go!".
void frmMain::OnCharHook(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  wxButton* target = nullptr;
  if (key == WXK_ESCAPE) {
    target = designedButton(this, &ControlDesign::isCancel);
  } else if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
    // The hook is raised for whichever window has the focus.
    auto* source = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (source == nullptr) source = wxWindow::FindFocus();
    auto* focused = dynamic_cast<wxButton*>(source);
    if (isEnabledButton(focused) && wxGetTopLevelParent(focused) == this)
      target = focused;
    else
      target = designedButton(this, &ControlDesign::isDefault);
  }
  if (isEnabledButton(target))
    Press(target);
  else
    event.Skip();
}

}  // namespace ui
