/*
 * Starts a real wxWidgets application around the window tests and gives them helpers that raise
 * the events a click, toggle or key press would raise. The catch-all dialog hook lives only while
 * the tests run, and settle drains what those events queue.
 */
#include <gmock/gmock.h>
#include <wx/button.h>
#include <wx/checkbox.h>

#include "doubles/Watchdog.h"
#include "gui/GuiSupport.h"
#include "platform/Errors.h"

wxIMPLEMENT_APP_NO_MAIN(TestApp);

void TestApp::SetAllowAutoQuit(bool allow) {
  // Lets a test make App's Opening fail with a known code, so the logged error can be checked.
  if (refuseAutoQuit) throw platform::PlatformError(9, "auto quit refused");
  App::SetAllowAutoQuit(allow);
}

void settle() {
  // Several passes are made because idle handlers and deferred deletions can queue more events for
  // the next pass.
  for (int i = 0; i < 5; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();  // deletes what was destroyed
    wxYield();
  }
}

void click(wxButton* button) {
  wxCommandEvent event(wxEVT_BUTTON, button->GetId());
  event.SetEventObject(button);
  button->ProcessWindowEvent(event);
}

void setChecked(wxCheckBox* box, bool checked) {
  if (box->GetValue() == checked) return;
  box->SetValue(checked);
  wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
  event.SetEventObject(box);
  event.SetInt(checked);
  box->ProcessWindowEvent(event);
}

void pressKey(wxWindow* window, int keyCode) {
  wxKeyEvent event(wxEVT_CHAR_HOOK);
  event.m_keyCode = keyCode;
  event.SetEventObject(window);
  window->ProcessWindowEvent(event);
}

int main(int argc, char** argv) {
  ::testing::InitGoogleMock(&argc, argv);
  doubles::installTestWatchdog();
  if (!wxEntryStart(argc, argv)) return 1;
  if (!wxTheApp->CallOnInit()) return 1;
  int result = 0;
  {
    GTestModalHook anyDialog;  // outside wxTEST_DIALOG every dialog is unexpected
    result = RUN_ALL_TESTS();
  }
  wxTheApp->OnExit();
  wxEntryCleanup();
  return result;
}
