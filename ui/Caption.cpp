#include "ui/Caption.h"

#include <wx/control.h>
#include <wx/dcscreen.h>

namespace ui {

void setFittedCaption(wxControl* control, const wxString& caption) {
  control->SetLabel(caption);
  // What the control needs beside its caption: a box's indicator and the space
  // after it, a button's frame. A button asks for a width of its own at the
  // least, which only makes the room larger than a short caption needs.
  const int captionWidth = control->GetTextExtent(caption).GetWidth();
  const int room = control->GetSize().GetWidth() - (control->GetBestSize().GetWidth() - captionWidth);
  if (captionWidth <= room) return;
  wxScreenDC dc;
  dc.SetFont(control->GetFont());
  control->SetLabel(wxControl::Ellipsize(caption, dc, wxELLIPSIZE_END, room));
}

}  // namespace ui
