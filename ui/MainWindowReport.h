#pragma once
// The deletion step's dialogs. They stand alone, with no parent window; only
// closing reaches the main window, whichever one is open by then.

#include "removal/ResultReport.h"

namespace ui {

class MainWindowReport : public removal::ResultReport {
 public:
  bool showIncompleteAlert(const removal::IncompleteAlert& alert) override;
  void showSuccess(const std::string& text) override;
  // Raises NilObjectError when no main window is open.
  void closeMainWindow() override;
};

}  // namespace ui
