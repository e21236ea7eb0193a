#pragma once
// The window's design: fixed values, walked by the window when it builds itself.

#include <array>
#include <string>

namespace ui {

// The window is fixed-size: its content is pinned to the size set, so the
// design carries no size limits of its own.
struct WindowDesign {
  int width, height;
  bool hasCloseButton, hasMaximizeButton, hasMinimizeButton;
  bool resizeable;
  int defaultLocation;  // 2: centred on the main screen
  bool visible;
};

inline constexpr WindowDesign kWindowDesign{340, 160, true, false, false, false, 2, true};

enum class ControlKind { PushButton, CheckBox };
enum class CatalogueText { Go, DeleteSettings, Cancel, Uninstall };

struct Rect {
  int left, top, width, height;
  bool operator==(const Rect&) const = default;
};

struct Locks {
  bool left, top, right, bottom;
};

struct ControlDesign {
  const char* name;
  ControlKind kind;
  CatalogueText caption;  // set as looked up, "{0}" and all
  Rect rect;
  bool checked;  // check boxes: the initial state
  bool isDefault;  // Return presses it when the focus is not on a push button
  bool isCancel;   // Escape presses it
  Locks locks;
  int tabIndex;
};

// In creation order.
inline constexpr std::array<ControlDesign, 4> kControlDesigns{{
    {"btnOK", ControlKind::PushButton, CatalogueText::Go, {200, 120, 120, 20}, false, true, false,
     {false, false, true, true}, 0},
    {"chkDeleteSettings", ControlKind::CheckBox, CatalogueText::DeleteSettings, {20, 46, 300, 20},
     false, false, false, {true, true, true, false}, 1},
    {"btnCancel", ControlKind::PushButton, CatalogueText::Cancel, {20, 120, 120, 20}, false,
     false, true, {true, false, false, true}, 2},
    {"chkUninstallApp", ControlKind::CheckBox, CatalogueText::Uninstall, {20, 12, 300, 20}, true,
     false, false, {true, true, true, false}, 3},
}};

std::string catalogueText(CatalogueText text);

// Where a control designed at `design` for a window of the design size sits in
// a window of `width` by `height`: a locked edge keeps its distance from the
// same edge of the window; with both opposite edges locked the control stretches.
Rect anchoredRect(const ControlDesign& design, int width, int height);

}  // namespace ui
