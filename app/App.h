#pragma once
// The application object. Its texts are class-level, so no App object is needed
// to read them: code below the window calls App::strSuccess("") and the like.

#include <wx/app.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/SystemLog.h"

struct VersionData {
  std::int64_t majorVersion, minorVersion, bugVersion, nonReleaseVersion;
  std::int64_t stageCode;  // 3: final release
  std::string longVersion, shortVersion, packageInfo;
};

class App : public wxApp {
 public:
  App();
  ~App() override;

  // Late start-up: opens the default window, then the application's Opening.
  bool OnInit() override;
  int OnRun() override;

  // Switches automatic quit on: the application ends when its last window closes.
  void Event_Opening();
  static bool IsEventImplemented(const std::string& name);
  // Leaves the event loop; the process ends with `exitCode`.
  void QuitWithExitCode(int exitCode);
  const VersionData& versionData() const { return version_; }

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

 protected:
  virtual void SetAllowAutoQuit(bool allow);
  virtual void MakeDefaultView();
  virtual platform::SystemLog& Log();

 private:
  void SetVersionData(const VersionData& version);
  void LoadCatalogue();

  // Made first and on its own, so writing a line never waits on the services.
  platform::Syslog log_;
  struct Services;
  std::unique_ptr<Services> services_;
  VersionData version_{};
  int exitCode_ = -1;  // none of our own until something quits with one
};
