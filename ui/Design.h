#pragma once
// The window's design: fixed values, walked by the window when it builds itself.

#include <array>
#include <string>

namespace ui {

struct WindowDesign {
  int width, height;
  int minimumWidth, minimumHeight;
  int maximumWidth, maximumHeight;
  int type;  // 0: an ordinary document window with a title bar
  bool hasCloseButton, hasMaximizeButton, hasMinimizeButton, hasFullScreenButton;
  bool resizeable, fullScreen;
  int defaultLocation;  // 2: centred on the main screen
  bool visible;
  bool hasBackgroundColor;
};

inline constexpr WindowDesign kWindowDesign{340,   160,   64,    64,   32000, 32000, 0,    true,
                                            false, false, false, false, false, 2,     true, false};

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
  bool isDefault, isCancel;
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
