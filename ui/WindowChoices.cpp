/*
 * Derives the window's opening height, first check-box caption and title from the build-time
 * choices, putting the product word into each text.
 */
#include "ui/WindowChoices.h"

#include "app/App.h"
#include "removal/Products.h"

namespace ui {

// frmMain's Opening passes this to SetContentHeight, so controls locked to the bottom move up by
// 34 when compact.
int openingHeight(const WindowChoices& choices) { return choices.compactWindow ? 126 : 160; }

std::string openingUninstallCaption(const WindowChoices& choices) {
  // Picks the catalogue text by the choice first, then puts the product word in.
  return removal::withProductWord(choices.uninstallCaption ? App::strUninstall("")
                                                           : App::strUninstallAppsVoices(""));
}

std::string openingTitle() { return removal::withProductWord(App::strTitle("")); }

}  // namespace ui
