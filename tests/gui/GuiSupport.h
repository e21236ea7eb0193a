#pragma once
// What the window tests share: the test application, a modal-dialog hook that
// reports through GoogleTest, and ways to press and type into the window.

#include <gtest/gtest.h>

#include <wx/msgdlg.h>

// Unexpected dialogs fail the test and are answered at once instead of hanging.
class GTestModalHook;
#define wxTEST_DIALOG_HOOK_CLASS GTestModalHook
#include <wx/testing.h>

#include "app/App.h"
#include "doubles/Doubles.h"

class GTestModalHook : public wxTestingModalHook {
 public:
  using wxTestingModalHook::wxTestingModalHook;

 protected:
  int Enter(wxDialog* dialog) override {
    const int answer = wxTestingModalHook::Enter(dialog);
    return answer == wxID_NONE ? wxID_CANCEL : answer;
  }
  void ReportFailure(const wxString& message) override { ADD_FAILURE() << message.utf8_string(); }
};

// What a message dialog looked like when it was shown.
struct SeenMessage {
  std::string message, extendedMessage, okLabel, cancelLabel;
  long style = 0;
  wxWindow* parent = nullptr;  // as the toolkit will show it
};

// Expects one wxMessageDialog, records it and answers with `answer`.
class ExpectMessage : public wxExpectModalBase<wxMessageDialog, ExpectMessage> {
 public:
  ExpectMessage(int answer, SeenMessage* seen) : answer_(answer), seen_(seen) {}

 protected:
  int OnInvoked(wxMessageDialog* dialog) const override {
    *seen_ = {dialog->GetMessage().utf8_string(), dialog->GetExtendedMessage().utf8_string(),
              dialog->GetOKLabel().utf8_string(), dialog->GetCancelLabel().utf8_string(),
              dialog->GetMessageDialogStyle(), dialog->GetParent()};
    return answer_;
  }

 private:
  int answer_;
  SeenMessage* seen_;
};

class TestApp : public App {
 public:
  doubles::RecordingLog log;
  bool refuseAutoQuit = false;

 protected:
  void MakeDefaultView() override {}  // each test opens its own window
  platform::SystemLog& Log() override { return log; }
  void SetAllowAutoQuit(bool allow) override;
};

wxDECLARE_APP(TestApp);

// Lets pending events, idle work and deferred deletions run.
void settle();

class wxButton;
class wxCheckBox;
class wxWindow;
// As the toolkit does when the user clicks or toggles.
void click(wxButton* button);
void setChecked(wxCheckBox* box, bool checked);
void pressKey(wxWindow* window, int keyCode);
