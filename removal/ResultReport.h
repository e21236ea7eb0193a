#pragma once
// What the deletion step shows the user: the alert, the success box, and the
// closing of the main window.

#include <string>

namespace removal {

// A caution alert with an action button and a visible cancel button that keeps
// the dialog's own caption; no title, no third button.
struct IncompleteAlert {
  std::string message;
  std::string explanation;  // empty: none
  std::string actionCaption;
};

class ResultReport {
 public:
  virtual ~ResultReport() = default;
  // Shown application-modally with no parent; true when the action button was pressed.
  virtual bool showIncompleteAlert(const IncompleteAlert& alert) = 0;
  // A one-button message box; returns once it has been dismissed.
  virtual void showSuccess(const std::string& text) = 0;
  virtual void closeMainWindow() = 0;
};

}  // namespace removal
