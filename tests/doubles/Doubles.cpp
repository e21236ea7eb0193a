/*
 * Doubles that can share an optional Journal, each adding one entry per act with its verb first.
 * stages reduces that journal to the sequence of stages. FaultyFileSystem passes each call to an
 * inner file system and injects the faults it is given. Items it returns are re-made with itself
 * as their file system, so later calls on them come back through it. The fakes record what was
 * asked of them in public fields for tests to read.
 */
#include "doubles/Doubles.h"

#include <stdexcept>

#include "platform/DoShellScript.h"
#include "platform/Errors.h"

namespace doubles {

using platform::FileItem;
using platform::PlatformError;

namespace {

void note(Journal* journal, const std::string& entry) {
  // With no journal, nothing is recorded.
  if (journal) journal->push_back(entry);
}

}  // namespace

void RecordingLog::write(const std::string& line) {
  // Counts down, so after failWrites raised writes the log works again.
  if (failWrites > 0) {
    --failWrites;
    throw PlatformError(77, "log unavailable");
  }
  lines.push_back(line);
}

void RecordingShell::execute(const std::string& commandLine) {
  // A prefix test. A command that raises is neither recorded nor journaled.
  if (!failOn.empty() && commandLine.rfind(failOn, 0) == 0)
    throw PlatformError(127, "shell failed");
  commands.push_back(commandLine);
  note(journal_, "shell " + commandLine);
}

std::vector<std::string> stages(const Journal& journal) {
  std::vector<std::string> named;
  for (const std::string& entry : journal) {
    const auto verbEnd = entry.find(' ');
    const bool shell = entry.compare(0, verbEnd, "shell") == 0;
    // A shell entry keeps its first two words ("shell rm -rf x" gives "shell rm"). Other entries
    // keep only the verb ("kill a" gives "kill"). When no later space exists, substr takes the
    // whole entry.
    const std::string name = entry.substr(0, shell ? entry.find(' ', verbEnd + 1) : verbEnd);
    // Only repeats in a row are merged: kill, kill, shell rm, kill gives kill, shell rm, kill.
    if (named.empty() || named.back() != name) named.push_back(name);
  }
  return named;
}

namespace {

class FakeCursor : public platform::ProcessCursor {
 public:
  explicit FakeCursor(FakeProcessTable& table) : table_(table) {}
  bool first() override {
    at_ = 0;
    return !table_.processes.empty();
  }
  bool next() override { return ++at_ < table_.processes.size(); }
  std::string bundleID() override {
    // The process at index failAt raises every time its identifier is read.
    if (static_cast<int>(at_) == table_.failAt) throw PlatformError(5, "process vanished");
    return table_.processes.at(at_).bundleID;
  }
  int kill() override {
    // at() throws if the cursor has run past the last process.
    table_.processes.at(at_).killed = true;
    table_.killedInOrder.push_back(table_.processes.at(at_).bundleID);
    note(table_.journal(), "kill " + table_.processes.at(at_).bundleID);
    return 0;
  }

 private:
  FakeProcessTable& table_;
  size_t at_ = 0;
};

class FakeScript : public platform::AppleScript {
 public:
  FakeScript(platform::ScriptResult result, Journal* journal)
      : result_(std::move(result)), journal_(journal) {}
  bool compile() override { return true; }
  platform::ScriptResult execute() override {
    note(journal_, "script");
    return result_;
  }

 private:
  platform::ScriptResult result_;
  Journal* journal_;
};

}  // namespace

std::unique_ptr<platform::ProcessCursor> FakeProcessTable::open() {
  return std::make_unique<FakeCursor>(*this);
}

std::unique_ptr<platform::AppleScript> FakeScriptRunner::create(const std::string& source) {
  scripts.push_back(source);
  // Every script created returns the same configured result.
  return std::make_unique<FakeScript>(result, journal_);
}

FileItem FaultyFileSystem::rewrap(const FileItem& item) const {
  // An absent item stays absent instead of being re-made with an empty path.
  return item.isAbsent() ? FileItem() : FileItem(this, item.path());
}

FileItem FaultyFileSystem::standardFolder(platform::StandardFolder which) const {
  // Absence is checked first, so a folder in both sets is reported absent rather than raising.
  if (absentFolders.count(which)) return {};
  if (unreadableFolders.count(which)) throw PlatformError(13, "Permission denied");
  return rewrap(inner_.standardFolder(which));
}

// Not journaled and never faulted.
bool FaultyFileSystem::exists(const FileItem& item) const { return inner_.exists(item); }

FileItem FaultyFileSystem::child(const FileItem& parent, const std::string& name) const {
  note(journal_, "child " + name);
  if (name == childRaises) throw PlatformError(13, "lookup failed: " + name);
  if (name == childAbsent) return {};
  return rewrap(inner_.child(parent, name));
}

void FaultyFileSystem::forEachChild(const FileItem& folder,
                                    const std::function<void(const FileItem&)>& visit) const {
  note(journal_, "list " + folder.path().filename().string());
  int index = 0;
  inner_.forEachChild(folder, [&](const FileItem& entry) {
    // The raise comes from inside the inner listing after listingRaisesAfter entries have been
    // visited. Example: with 2, entries 0 and 1 are visited and the third raises.
    if (index == listingRaisesAfter) throw PlatformError(20, "listing failed");
    // An absent entry still counts toward the index.
    visit(index == listingAbsentAt ? FileItem() : rewrap(entry));
    ++index;
  });
}

bool RecordingReport::showIncompleteAlert(const removal::IncompleteAlert& alert) {
  alerts.push_back(alert);
  // Answers are used oldest first. Once they run out, every alert is cancelled.
  if (answers.empty()) return false;
  bool retry = answers.front();
  answers.pop_front();
  return retry;
}

void RecordingReport::showSuccess(const std::string& text) { successes.push_back(text); }

void RecordingReport::closeMainWindow() { ++closes; }

std::vector<std::string> scriptPaths(const std::string& script) {
  const auto command = platform::parseDoShellScript(script);
  // A script that does not parse raises, so the calling test fails instead of comparing against no
  // paths.
  if (!command) throw std::runtime_error("the deletion script does not compile: " + script);
  return command->paths;
}

}  // namespace doubles
