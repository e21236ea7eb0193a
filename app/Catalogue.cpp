// The message catalogue: a key and an English default a text, looked up in the
// gettext catalogues that wxTranslations has loaded.

#include <wx/intl.h>
#include <wx/translation.h>

#include <memory>

#include "app/App.h"

namespace {

// A key in the gettext domain and the text returned when no catalogue has it; both point at string
// literals, so they last for the whole run.
struct CatalogueText {
  const char* key;
  const char* englishDefault;
};

constexpr CatalogueText kCancel{"App.strCancel", "Cancel"};
constexpr CatalogueText kDeleteSettings{"App.strDeleteSettings", "Delete settings"};
constexpr CatalogueText kGo{"App.strGo", "Go!"};
constexpr CatalogueText kIncomplete{"App.strIncomplete", "Uninstall incomplete"};
constexpr CatalogueText kIncompleteDescription{"App.strIncompleteDescription",
                                               "Did you enter your admin password?"};
constexpr CatalogueText kRetry{"App.strRetry", "Retry"};
constexpr CatalogueText kSettingsComplete{"App.strSettingsComplete", "Settings have been deleted"};
constexpr CatalogueText kSuccess{"App.strSuccess", "Success!"};
constexpr CatalogueText kTitle{"App.strTitle", "{0} Uninstaller"};
// Same English default as kUninstallAppsVoices but a separate key, so a catalogue may give the two
// different texts.
constexpr CatalogueText kUninstall{"App.strUninstall", "Uninstall {0} apps and voices"};
constexpr CatalogueText kUninstallAppsVoices{"App.strUninstallAppsVoices",
                                             "Uninstall {0} apps and voices"};
constexpr CatalogueText kUninstallComplete{"App.strUninstallComplete", "{0} is uninstalled"};

// The translations for another language than the current one, loaded on demand.
std::unique_ptr<wxTranslations> translationsFor(const std::string& language) {
  // A fresh object that is not installed globally; lookUp owns it and frees it on return, so a
  // named language loads its catalogue anew on every call.
  auto translations = std::make_unique<wxTranslations>();
  translations->SetLanguage(wxString::FromUTF8(language));
  translations->AddCatalog(App::kCatalogueDomain);
  return translations;
}

std::string lookUp(const CatalogueText& text, const std::string& language) {
  const wxString key = wxString::FromUTF8(text.key);
  // Holds the other language's object so that the raw pointer below stays valid until the lookup
  // ends.
  std::unique_ptr<wxTranslations> other;
  // Null until a global wxTranslations has been set, as LoadCatalogue does in App; the English
  // default is used then.
  const wxTranslations* translations = wxTranslations::Get();
  if (!language.empty()) {
    other = translationsFor(language);
    translations = other.get();
  }
  if (translations != nullptr) {
    // Null when the domain has no text for the key; for example, strGo() with no catalogue entry
    // for App.strGo returns "Go!".
    if (const wxString* found = translations->GetTranslatedString(key, App::kCatalogueDomain))
      return found->utf8_string();
  }
  return text.englishDefault;
}

}  // namespace

// Each text function passes its own constant and the language straight to lookUp; an empty
// language means the current global translations.
std::string App::strCancel(const std::string& language) { return lookUp(kCancel, language); }
std::string App::strDeleteSettings(const std::string& language) {
  return lookUp(kDeleteSettings, language);
}
std::string App::strGo(const std::string& language) { return lookUp(kGo, language); }
std::string App::strIncomplete(const std::string& language) {
  return lookUp(kIncomplete, language);
}
std::string App::strIncompleteDescription(const std::string& language) {
  return lookUp(kIncompleteDescription, language);
}
std::string App::strRetry(const std::string& language) { return lookUp(kRetry, language); }
std::string App::strSettingsComplete(const std::string& language) {
  return lookUp(kSettingsComplete, language);
}
std::string App::strSuccess(const std::string& language) { return lookUp(kSuccess, language); }
std::string App::strTitle(const std::string& language) { return lookUp(kTitle, language); }
std::string App::strUninstall(const std::string& language) {
  return lookUp(kUninstall, language);
}
std::string App::strUninstallAppsVoices(const std::string& language) {
  return lookUp(kUninstallAppsVoices, language);
}
std::string App::strUninstallComplete(const std::string& language) {
  return lookUp(kUninstallComplete, language);
}
