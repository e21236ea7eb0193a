#pragma once
// A Mac in a temporary folder with every other seam doubled, and a Remover
// wired to it. Deletion is real (through the shell-script stand-in, run as if
// authorised) unless `fakeScripts` is chosen, which records and runs nothing.

#include "doubles/Doubles.h"
#include "doubles/MacTree.h"
#include "platform/ShellScriptRunner.h"
#include "removal/Remover.h"

namespace doubles {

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
  // The paths of the one script run, in the Mac's spelling.
  std::vector<std::string> deleted() const {
    return fakeScripts.scripts.empty() ? std::vector<std::string>{}
                                       : tree.mac(scriptPaths(fakeScripts.scripts.back()));
  }

  MacTree tree;
  Journal journal;
  FaultyFileSystem files{tree.fs(), &journal};
  FakeProcessTable processes;
  RecordingShell shell{&journal};
  FakeScriptRunner fakeScripts;
  platform::ShellScriptRunner realScripts{platform::ShellScriptRunner::Options{true, "", ""}};
  RecordingLog log;
  RecordingReport report;
  removal::Remover remover;

 private:
  platform::Services services(Scripts scripts) {
    platform::AppleScriptRunner& runner =
        scripts == Scripts::Real ? static_cast<platform::AppleScriptRunner&>(realScripts)
                                 : fakeScripts;
    return {files, processes, shell, runner, log};
  }
};

}  // namespace doubles
