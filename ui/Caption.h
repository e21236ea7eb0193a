#pragma once
// Captions that keep to their control's width.

#include <wx/control.h>
#include <wx/string.h>

namespace ui {

// Sets `caption` on `control`, a button or a check box; a caption wider than
// the room the control leaves it ends in an ellipsis instead of being cut off
// mid-letter. The control keeps its size: the window is laid out by hand, and
// GTK complains of a control given less room than its caption asks for.
void setFittedCaption(wxControl* control, const wxString& caption);

}  // namespace ui
