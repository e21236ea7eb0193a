#pragma once
// The deletion step's dialogs, shown by whichever main window is open now.

#include "removal/ResultReport.h"
#include "ui/frmMain.h"

namespace ui {

class MainWindowReport : public removal::ResultReport {
 public:
  bool showIncompleteAlert(const removal::IncompleteAlert& alert) override {
    return frmMain::Instance().showIncompleteAlert(alert);
  }
  void showSuccess(const std::string& text) override { frmMain::Instance().showSuccess(text); }
  void closeMainWindow() override { frmMain::Instance().closeMainWindow(); }
};

}  // namespace ui
