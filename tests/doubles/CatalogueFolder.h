#pragma once
// The build's test catalogues sit under the checkout, whose path may hold any
// letter. A narrow string would reach wxWidgets converted in the test process's
// "C" locale and lose such a path; it is UTF-8, so it is handed over as UTF-8.

#include <wx/translation.h>

namespace doubles {

inline void addCatalogueFolder(const char* utf8Path) {
  wxFileTranslationsLoader::AddCatalogLookupPathPrefix(wxString::FromUTF8(utf8Path));
}

}  // namespace doubles
