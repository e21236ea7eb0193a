/*
 * Sets up and runs the uninstaller's wxWidgets application: OnInit installs the catalogue, builds
 * the services once, opens the main window with their Remover and then runs Opening. The window
 * gets a callback that stores an exit code and leaves the event loop, and OnRun returns that
 * stored code in place of wxWidgets' own.
 */
#include "app/App.h"

#include <wx/intl.h>
#include <wx/translation.h>

#include "app/BuildConfig.h"
#include "app/InstallPrefix.h"
#include "platform/Errors.h"
#include "platform/Processes.h"
#include "platform/RealFileSystem.h"
#include "platform/ShellScriptRunner.h"
#include "platform/Shell.h"
#include "platform/SystemLog.h"
#include "removal/ErrorLine.h"
#include "removal/Remover.h"
#include "ui/frmMain.h"
#include "ui/MainWindowReport.h"

namespace {

const VersionData kVersion{4, 0, 0, 0, 3, "4.0.0, Copyright \u00A9 Ostrel Software", "4.0.0", ""};

}  // namespace

// The program's own reach into the world, made once for the whole run. The log
// is the application's: the services only write to it.
struct App::Services {
  explicit Services(platform::SystemLog& log) : log(log) {}

  platform::SystemLog& log;
  platform::RealFileSystem files = platform::RealFileSystem::forCurrentUser();
  platform::SystemProcessTable processes;
  platform::PosixShell shell;
  platform::ShellScriptRunner scripts;
  ui::MainWindowReport report;
  // Members are built in declaration order, so the remover must stay below everything it is given.
  removal::Remover remover{{files, processes, shell, scripts, log}, report,
                           removal::BuildEdition{kMainFamilyBuild, kTolvaneBuild}};
};

App::App() { SetVersionData(kVersion); }

// Defaulted here, where Services is complete, because unique_ptr needs the complete type to
// destroy it.
App::~App() = default;

void App::SetVersionData(const VersionData& version) { version_ = version; }

bool App::OnInit() {
  // No document types and no menu handlers to install: the program has neither.
  LoadCatalogue();
  MakeDefaultView();
  Event_Opening();
  return true;
}

void App::LoadCatalogue() {
  app::lookUpCatalogueUnderOwnPrefix();
  auto* translations = new wxTranslations;
  translations->SetLanguage(wxLANGUAGE_DEFAULT);
  translations->AddCatalog(kCatalogueDomain);
  wxTranslations::Set(translations);
}

void App::MakeDefaultView() {
  // Made only on the first call; a later call reuses the same remover and log.
  if (!services_) services_ = std::make_unique<Services>(Log());
  ui::frmMain::Open({services_->remover, services_->log,
                     removal::BuildEdition{kMainFamilyBuild, kTolvaneBuild},
                     ui::WindowChoices{kCompactWindowBuild, kUninstallCaptionBuild},
                     [this](int code) { QuitWithExitCode(code); }});
}

platform::SystemLog& App::Log() { return log_; }

int App::OnRun() {
  const int code = wxApp::OnRun();
  // exitCode_ stays -1 unless QuitWithExitCode ran: after QuitWithExitCode(0) the process returns
  // 0, whatever the loop itself returned.
  return exitCode_ >= 0 ? exitCode_ : code;
}

void App::QuitWithExitCode(int exitCode) {
  exitCode_ = exitCode;
  ExitMainLoop();
}

void App::SetAllowAutoQuit(bool allow) { SetExitOnFrameDelete(allow); }

void App::Event_Opening() {
  try {
    SetAllowAutoQuit(true);
  } catch (...) {
    // Anything thrown is logged under App.Opening rather than escaping into start-up.
    removal::logCaughtError(Log(), "App.Opening");
  }
}

bool App::IsEventImplemented(const std::string& name) { return name == "Opening"; }
