#pragma once
// Captions that keep to their control's width.

#include <wx/checkbox.h>
#include <wx/string.h>

namespace ui {

// Sets `caption` on `box`; a caption wider than the room the box leaves beside
// its indicator ends in an ellipsis instead of being cut off mid-letter. The
// box keeps its size: the window is laid out by hand, and GTK complains of a
// control given less room than its caption asks for.
void setFittedCaption(wxCheckBox* box, const wxString& caption);

}  // namespace ui
