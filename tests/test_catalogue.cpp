#include <gtest/gtest.h>
#include <wx/translation.h>

#include <filesystem>
#include <functional>
#include <string>

#include "app/App.h"
#include "doubles/CatalogueFolder.h"
#include "doubles/TempFolder.h"

namespace {

struct Entry {
  const char* name;
  std::function<std::string(const std::string&)> text;
  const char* englishDefault;
  const char* spanish;  // in the full catalogue
};

const std::vector<Entry> kEntries = {
    {"strCancel", App::strCancel, "Cancel", "Cancelar"},
    {"strDeleteSettings", App::strDeleteSettings, "Delete settings", "Borrar los ajustes"},
    {"strGo", App::strGo, "Go!", "¡Vamos!"},
    {"strIncomplete", App::strIncomplete, "Uninstall incomplete", "Desinstalación incompleta"},
    {"strIncompleteDescription", App::strIncompleteDescription,
     "Did you enter your admin password?", "¿Introdujo la contraseña de administrador?"},
    {"strRetry", App::strRetry, "Retry", "Reintentar"},
    {"strSettingsComplete", App::strSettingsComplete, "Settings have been deleted",
     "Los ajustes se han borrado"},
    {"strSuccess", App::strSuccess, "Success!", "¡Hecho!"},
    {"strTitle", App::strTitle, "{0} Uninstaller", "Desinstalador de {0}"},
    {"strUninstall", App::strUninstall, "Uninstall {0} apps and voices",
     "Desinstalar las apps de {0}"},
    {"strUninstallAppsVoices", App::strUninstallAppsVoices, "Uninstall {0} apps and voices",
     "Desinstalar las apps y las voces de {0}"},
    {"strUninstallComplete", App::strUninstallComplete, "{0} is uninstalled",
     "{0} está desinstalado"},
};

// Installs the German test catalogue as the current translations.
class GermanCatalogue : public ::testing::Test {
 protected:
  void SetUp() override {
    doubles::addCatalogueFolder(TEST_LOCALE_DIR);
    auto* translations = new wxTranslations;
    translations->SetLanguage("de");
    ASSERT_TRUE(translations->AddCatalog(App::kCatalogueDomain));
    wxTranslations::Set(translations);
  }
  void TearDown() override { wxTranslations::Set(nullptr); }
};

}  // namespace

TEST(Catalogue, WithoutTranslationsEveryTextIsItsEnglishDefault) {
  wxTranslations::Set(nullptr);
  for (const auto& entry : kEntries) EXPECT_EQ(entry.text(""), entry.englishDefault) << entry.name;
}

TEST_F(GermanCatalogue, TranslatedKeysAreTranslatedAndTheRestFallBack) {
  EXPECT_EQ(App::strTitle(""), "{0}-Deinstallation");  // "{0}" is the caller's to fill
  EXPECT_EQ(App::strGo(""), "Los!");
  EXPECT_EQ(App::strUninstall(""), "{0}-Programme und {0}-Stimmen entfernen");
  // Same English text, separate key: only the translated one changes.
  EXPECT_EQ(App::strUninstallAppsVoices(""), "Uninstall {0} apps and voices");
  EXPECT_EQ(App::strCancel(""), "Cancel");
  EXPECT_EQ(App::strSuccess(""), "Success!");
}

TEST(Catalogue, ANamedLanguageIsLookedUpWhateverTheCurrentOne) {
  doubles::addCatalogueFolder(TEST_LOCALE_DIR);
  wxTranslations::Set(nullptr);
  EXPECT_EQ(App::strGo("de"), "Los!");
  EXPECT_EQ(App::strRetry("de"), "Retry");
  EXPECT_EQ(App::strGo("fr"), "Go!");  // no catalogue for it at all
}

TEST(Catalogue, EveryTextIsLookedUpUnderItsOwnKey) {
  doubles::addCatalogueFolder(TEST_LOCALE_DIR);
  wxTranslations::Set(nullptr);
  for (const auto& entry : kEntries) EXPECT_EQ(entry.text("es"), entry.spanish) << entry.name;
}

// The catalogues' folder may lie under a path with any letter in it, and this
// binary runs in the "C" locale. The full catalogue goes under a language no
// other test adds, so no folder added before can hold it.
TEST(Catalogue, AFolderWhosePathIsNotAsciiIsLookedIn) {
  namespace fs = std::filesystem;
  const doubles::TempFolder tmp{"lexora-catalogue"};
  const fs::path folder = tmp.path / "Prüfung Ordner";
  const fs::path messages = folder / "ca" / "LC_MESSAGES";
  fs::create_directories(messages);
  const std::string catalogue = std::string(App::kCatalogueDomain) + ".mo";
  fs::copy_file(fs::path(TEST_LOCALE_DIR) / "es" / "LC_MESSAGES" / catalogue, messages / catalogue);
  doubles::addCatalogueFolder(folder.c_str());
  wxTranslations::Set(nullptr);
  EXPECT_EQ(App::strGo("ca"), "¡Vamos!");
}
