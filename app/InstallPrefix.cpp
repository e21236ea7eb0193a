#include "app/InstallPrefix.h"

#include <wx/stdpaths.h>
#include <wx/strconv.h>

#ifdef __LINUX__
#include <unistd.h>

#include <array>
#include <string>
#endif

namespace app {

namespace {

#ifdef __LINUX__
// The part of `executablePath` before its last "/bin/": the install prefix of a
// program installed as <prefix>/bin/<name>; empty when there is no such part.
std::string installPrefixOf(const std::string& executablePath) {
  const std::string::size_type bin = executablePath.rfind("/bin/");
  return bin == std::string::npos ? std::string() : executablePath.substr(0, bin);
}

// The running program's path as the kernel gives it: bytes, in no codeset.
std::string ownExecutablePath() {
  std::array<char, 4096> buffer{};
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  return length > 0 ? std::string(buffer.data(), static_cast<std::size_t>(length)) : std::string();
}
#endif

}  // namespace

void lookUpCatalogueUnderOwnPrefix() {
  // The Mac's own paths are UTF-8 already, and there the catalogue sits in the
  // bundle's resources.
#if defined(wxHAS_STDPATHS_INSTALL_PREFIX) && defined(__LINUX__)
  // wxWidgets would convert both through the C library's codeset, which in the
  // "C" locale a missing locale leaves the process in drops every letter
  // outside ASCII; and in a locale of another codeset gives other bytes. Bytes
  // that are no UTF-8 still come back as they were.
  static wxMBConvUTF8 utf8FileNames(wxMBConvUTF8::MAP_INVALID_UTF8_TO_PUA);
  wxConvFileName = &utf8FileNames;
  const std::string prefix = installPrefixOf(ownExecutablePath());
  if (!prefix.empty())
    wxStandardPaths::Get().SetInstallPrefix(wxString(prefix.c_str(), utf8FileNames));
#endif
}

}  // namespace app
