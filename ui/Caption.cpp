#include "ui/Caption.h"

#include <wx/control.h>
#include <wx/dcscreen.h>

namespace ui {

void setFittedCaption(wxCheckBox* box, const wxString& caption) {
  box->SetLabel(caption);
  // What the box needs beside its caption: the indicator and the space after it.
  const int besideCaption = box->GetBestSize().GetWidth() - box->GetTextExtent(caption).GetWidth();
  const int room = box->GetSize().GetWidth() - besideCaption;
  if (box->GetTextExtent(caption).GetWidth() <= room) return;
  wxScreenDC dc;
  dc.SetFont(box->GetFont());
  box->SetLabel(wxControl::Ellipsize(caption, dc, wxELLIPSIZE_END, room));
}

}  // namespace ui
