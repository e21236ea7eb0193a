#pragma once
// What the build-time choices decide about the window, as plain functions of
// their values, so every combination can be tried without a rebuild.

#include <string>

namespace ui {

struct WindowChoices {
  bool compactWindow = false;     // open 126 points high instead of 160
  bool uninstallCaption = false;  // caption the first box from strUninstall
};

// The content height the window takes when it opens.
int openingHeight(const WindowChoices& choices);

// The first check box's caption once the product word is in.
std::string openingUninstallCaption(const WindowChoices& choices);

// The window title once the product word is in.
std::string openingTitle();

}  // namespace ui
