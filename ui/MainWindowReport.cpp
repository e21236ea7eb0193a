#include "ui/MainWindowReport.h"

#include <wx/dialog.h>
#include <wx/msgdlg.h>

#include "ui/frmMain.h"

namespace ui {
namespace {

wxString text(const std::string& utf8) { return wxString::FromUTF8(utf8); }

// A null parent alone is not enough: the toolkit would then make the dialog
// transient for the application's top window. This flag keeps it parentless.
constexpr long kNoParent = wxDIALOG_NO_PARENT;

}  // namespace

bool MainWindowReport::showIncompleteAlert(const removal::IncompleteAlert& alert) {
  wxMessageDialog dialog(nullptr, text(alert.message), wxEmptyString,
                         wxOK | wxCANCEL | wxICON_WARNING | kNoParent);
  // Only the action button is renamed: Cancel keeps the dialog's own caption.
  dialog.SetOKLabel(text(alert.actionCaption));
  if (!alert.explanation.empty()) dialog.SetExtendedMessage(text(alert.explanation));
  return dialog.ShowModal() == wxID_OK;
}

void MainWindowReport::showSuccess(const std::string& message) {
  wxMessageDialog box(nullptr, text(message), wxEmptyString, wxOK | kNoParent);
  box.ShowModal();
}

void MainWindowReport::closeMainWindow() { frmMain::Instance().Close(); }

}  // namespace ui
