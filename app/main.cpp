// The entry point: early start-up, then wxWidgets runs the application.

#include <wx/app.h>

#include "app/App.h"

wxIMPLEMENT_APP_NO_MAIN(App);

namespace {

// High-resolution drawing and dark mode need nothing at run time here: on the
// Mac the bundle's Info.plist asks for both, and GTK follows the desktop's
// scale and theme by itself. Kept as a step so their place in start-up stays.
void EarlyStartup() {}

}  // namespace

int main(int argc, char** argv) {
  EarlyStartup();
  return wxEntry(argc, argv);
}
