#pragma once
// Test doubles for the seams: they record what the routines asked for and can be
// told to fail at a chosen place.

#include <deque>
#include <set>
#include <string>
#include <vector>

#include "platform/Services.h"
#include "removal/ResultReport.h"

namespace doubles {

// What happened to the world, in order, across the doubles that share it: one
// entry per act, its verb first ("kill", "shell", "child", "list", "script").
using Journal = std::vector<std::string>;

// The journal as the stages of a run: each entry named by its verb (a shell
// command by the program it runs too), and entries of one name in a row kept
// once. Two stages out of order, or one broken into two, show as a different
// sequence.
std::vector<std::string> stages(const Journal& journal);

class RecordingLog : public platform::SystemLog {
 public:
  void write(const std::string& line) override;
  std::vector<std::string> lines;
  int failWrites = 0;  // the next this-many writes raise instead of writing
};

class RecordingShell : public platform::Shell {
 public:
  explicit RecordingShell(Journal* journal = nullptr) : journal_(journal) {}
  void execute(const std::string& commandLine) override;
  std::vector<std::string> commands;
  std::string failOn;  // a command starting with this raises (empty: none)

 private:
  Journal* journal_;
};

struct FakeProcess {
  std::string bundleID;
  bool killed = false;
};

class FakeProcessTable : public platform::ProcessTable {
 public:
  explicit FakeProcessTable(Journal* journal = nullptr) : journal_(journal) {}
  std::unique_ptr<platform::ProcessCursor> open() override;
  std::vector<FakeProcess> processes;
  std::vector<std::string> killedInOrder;
  int failAt = -1;  // reading the identifier of this process raises
  Journal* journal() const { return journal_; }

 private:
  Journal* journal_;
};

class FakeScriptRunner : public platform::AppleScriptRunner {
 public:
  explicit FakeScriptRunner(Journal* journal = nullptr) : journal_(journal) {}
  std::unique_ptr<platform::AppleScript> create(const std::string& source) override;
  std::vector<std::string> scripts;  // every script created, compiled and executed
  platform::ScriptResult result;     // what execute answers; nothing is ever run

 private:
  Journal* journal_;
};

// Passes every question on to a real file system, but for the faults it is given.
class FaultyFileSystem : public platform::FileSystem {
 public:
  explicit FaultyFileSystem(const platform::FileSystem& inner, Journal* journal = nullptr)
      : inner_(inner), journal_(journal) {}
  platform::FileItem standardFolder(platform::StandardFolder which) const override;
  bool exists(const platform::FileItem& item) const override;
  platform::FileItem child(const platform::FileItem& parent,
                           const std::string& name) const override;
  void forEachChild(const platform::FileItem& folder,
                    const std::function<void(const platform::FileItem&)>& visit) const override;

  std::set<platform::StandardFolder> absentFolders;
  std::set<platform::StandardFolder> unreadableFolders;  // looking for these raises
  std::string childRaises;       // looking up a child of this name raises
  std::string childAbsent;       // looking up a child of this name yields no item
  int listingRaisesAfter = -1;   // a listing raises after this many entries
  int listingAbsentAt = -1;      // the listing yields no item at this index

 private:
  platform::FileItem rewrap(const platform::FileItem& item) const;
  const platform::FileSystem& inner_;
  Journal* journal_;
};

class RecordingReport : public removal::ResultReport {
 public:
  bool showIncompleteAlert(const removal::IncompleteAlert& alert) override;
  void showSuccess(const std::string& text) override;
  void closeMainWindow() override;
  std::vector<removal::IncompleteAlert> alerts;
  std::vector<std::string> successes;
  int closes = 0;
  std::deque<bool> answers;  // true presses "Retry"; when empty, cancel
};

// The paths a deletion script hands to `rm -rf`, in order, unescaped.
std::vector<std::string> scriptPaths(const std::string& script);

}  // namespace doubles
