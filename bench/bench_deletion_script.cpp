// How the one deletion script scales with the removal list: composing it from
// the list (with an existence test per item) and reading it back into the
// command line the shell gets. Run: build/bench/bench_deletion_script

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "platform/DoShellScript.h"
#include "platform/RealFileSystem.h"
#include "removal/Remover.h"

namespace {

class NullLog : public platform::SystemLog {
 public:
  void write(const std::string&) override {}
};

// Keeps the script the routine composed and runs nothing.
class KeepScript : public platform::AppleScriptRunner {
 public:
  std::unique_ptr<platform::AppleScript> create(const std::string& source) override {
    last = source;
    struct Nothing : platform::AppleScript {
      bool compile() override { return true; }
      platform::ScriptResult execute() override { return {}; }
    };
    return std::make_unique<Nothing>();
  }
  std::string last;
};

struct NoProcesses : platform::ProcessTable {
  std::unique_ptr<platform::ProcessCursor> open() override { return nullptr; }
};

struct NoShell : platform::Shell {
  void execute(const std::string&) override {}
};

struct NoReport : removal::ResultReport {
  bool showIncompleteAlert(const removal::IncompleteAlert&) override { return false; }
  void showSuccess(const std::string&) override {}
  void closeMainWindow() override {}
};

// A folder of `count` preference files with awkward names.
struct Fixture {
  explicit Fixture(int count) : root(std::filesystem::temp_directory_path() / "lexora-bench") {
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    for (int i = 0; i < count; ++i) {
      const auto path = root / ("rid.ovazuvivavevav.It's \"item\" " + std::to_string(i) + ".plist");
      std::ofstream(path) << i;
      items.emplace_back(&fs, path);
    }
  }
  ~Fixture() { std::filesystem::remove_all(root); }
  std::filesystem::path root;
  platform::RealFileSystem fs{root, root};
  removal::RemovalList items;
};

// The fixture and a routine that composes scripts for it and runs none.
struct Rig {
  explicit Rig(int count) : fixture(count) {}
  Fixture fixture;
  KeepScript scripts;
  NullLog log;
  NoProcesses processes;
  NoShell shell;
  NoReport report;
  removal::Remover remover{{fixture.fs, processes, shell, scripts, log}, report, {}};
};

void ComposeDeletionScript(benchmark::State& state) {
  Rig rig(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    rig.remover.DeleteAllUsingShell(rig.fixture.items, true);
    benchmark::DoNotOptimize(rig.scripts.last.data());
  }
  state.SetComplexityN(state.range(0));
  state.counters["script_bytes"] = static_cast<double>(rig.scripts.last.size());
}
BENCHMARK(ComposeDeletionScript)->RangeMultiplier(10)->Range(10, 10000)->Complexity();

void ReadDeletionScript(benchmark::State& state) {
  Rig rig(static_cast<int>(state.range(0)));
  rig.remover.DeleteAllUsingShell(rig.fixture.items, true);
  for (auto _ : state) {
    auto command = platform::parseDoShellScript(rig.scripts.last);
    benchmark::DoNotOptimize(command);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(ReadDeletionScript)->RangeMultiplier(10)->Range(10, 10000)->Complexity();

}  // namespace

BENCHMARK_MAIN();
