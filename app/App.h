#pragma once
// The application object. Its texts are class-level, so no App object is needed
// to read them: code below the window calls App::strSuccess("") and the like.

#include <wx/app.h>

#include <string>

class App : public wxApp {
 public:
  // Message catalogue: the text for the key "App.<name>" in `language` (empty:
  // the user's current language), or the English default. "{0}" is left for the
  // caller to fill with the product word.
  static std::string strCancel(const std::string& language = {});
  static std::string strDeleteSettings(const std::string& language = {});
  static std::string strGo(const std::string& language = {});
  static std::string strIncomplete(const std::string& language = {});
  static std::string strIncompleteDescription(const std::string& language = {});
  static std::string strRetry(const std::string& language = {});
  static std::string strSettingsComplete(const std::string& language = {});
  static std::string strSuccess(const std::string& language = {});
  static std::string strTitle(const std::string& language = {});
  static std::string strUninstall(const std::string& language = {});
  static std::string strUninstallAppsVoices(const std::string& language = {});
  static std::string strUninstallComplete(const std::string& language = {});

  // The gettext domain the catalogue is looked up in.
  static constexpr const char* kCatalogueDomain = "lexora-uninstaller";
};
