#include "ui/Design.h"

#include "app/App.h"

namespace ui {

std::string catalogueText(CatalogueText text) {
  switch (text) {
    case CatalogueText::Go: return App::strGo("");
    case CatalogueText::DeleteSettings: return App::strDeleteSettings("");
    case CatalogueText::Cancel: return App::strCancel("");
    case CatalogueText::Uninstall: return App::strUninstall("");
  }
  return {};
}

namespace {

// One axis: the start and length of a control along it.
void anchorAxis(int& start, int& length, bool lockStart, bool lockEnd, int designSize, int size) {
  const int growth = size - designSize;
  if (lockStart && lockEnd)
    length += growth;
  else if (lockEnd)
    start += growth;
  // Locked to the start only, or to neither: the control stays where it is.
}

}  // namespace

Rect anchoredRect(const ControlDesign& design, int width, int height) {
  Rect r = design.rect;
  anchorAxis(r.left, r.width, design.locks.left, design.locks.right, kWindowDesign.width, width);
  anchorAxis(r.top, r.height, design.locks.top, design.locks.bottom, kWindowDesign.height, height);
  return r;
}

}  // namespace ui
