#pragma once
// A Mac in a temporary folder with every other seam doubled, and a Remover
// wired to it. Deletion is real (through the shell-script stand-in, run as if
// authorised) unless `fakeScripts` is chosen, which records and runs nothing.

#include "doubles/Doubles.h"
#include "doubles/MacTree.h"
#include "doubles/WorkingFolder.h"
#include "platform/ShellScriptRunner.h"
#include "removal/Remover.h"

namespace doubles {

// The real removal routines, keeping each list that a family routine hands over.
class HandOverRecorder : public removal::Remover {
 public:
  using Remover::Remover;
  void RemoveTheseFiles(const removal::RemovalList& files, bool uninstallApp, bool deleteSettings,
                        bool lookedEverywhere = true) override {
    auto& paths = handOvers.emplace_back();
    for (const auto& item : files) paths.push_back(item.isAbsent() ? "(absent)" : item.path().string());
    Remover::RemoveTheseFiles(files, uninstallApp, deleteSettings, lookedEverywhere);
  }
  std::vector<std::vector<std::string>> handOvers;  // real paths, in list order
};

struct Harness {
  enum class Scripts { Real, Fake };

  explicit Harness(Scripts scripts = Scripts::Real,
                   removal::BuildEdition edition = removal::BuildEdition{})
      : remover(services(scripts), report, edition) {}

  removal::RemovalList items(std::initializer_list<std::string> macPaths) const {
    removal::RemovalList list;
    for (const auto& p : macPaths) list.emplace_back(&files, tree.at(p));
    return list;
  }
  // The last list handed over, in the Mac's spelling: what was gathered, before
  // the script leaves out what is not there.
  std::vector<std::string> handedOver() const {
    return remover.handOvers.empty() ? std::vector<std::string>{} : tree.mac(remover.handOvers.back());
  }
  // The paths of the one script run, in the Mac's spelling.
  std::vector<std::string> deleted() const {
    return fakeScripts.scripts.empty() ? std::vector<std::string>{}
                                       : tree.mac(scriptPaths(fakeScripts.scripts.back()));
  }

  MacTree tree;
  // The real deletion's shell works in a folder of the tree's, gone with it.
  WorkingFolder workingFolder{tree.base() / "cwd"};
  Journal journal;
  FaultyFileSystem files{tree.fs(), &journal};
  FakeProcessTable processes{&journal};
  RecordingShell shell{&journal};
  FakeScriptRunner fakeScripts{&journal};
  platform::ShellScriptRunner realScripts{platform::ShellScriptRunner::Options{true, "", ""}};
  RecordingLog log;
  RecordingReport report;
  HandOverRecorder remover;

 private:
  platform::Services services(Scripts scripts) {
    platform::AppleScriptRunner& runner =
        scripts == Scripts::Real ? static_cast<platform::AppleScriptRunner&>(realScripts)
                                 : fakeScripts;
    return {files, processes, shell, runner, log};
  }
};

}  // namespace doubles
