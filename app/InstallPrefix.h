#pragma once
// Where the program finds its message catalogue: <prefix>/share/locale, the
// prefix being the folder it is installed under.

namespace app {

// Takes file names as UTF-8 bytes, as the desktop libraries do, and makes the
// running program's own install prefix the one its catalogue is looked up
// under. Whatever locale the caller names, and whether or not the machine has
// it, a prefix with letters outside ASCII then reaches the lookup whole.
void lookUpCatalogueUnderOwnPrefix();

}  // namespace app
