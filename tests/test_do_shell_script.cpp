/*
 * Tests two things: how a narrow form of the AppleScript "do shell script" statement is turned
 * into a shell command line and an administrator flag, and how ShellScriptRunner carries such a
 * script out. Depending on its Options, the runner runs the command through /bin/sh, through a
 * pkexec program when administrator privileges are asked for without root, or hands the whole
 * script to an interpreter. Each fixture test works in a fresh temporary folder holding one target
 * file, with the shell's working folder set to a subfolder. Scripts mostly come from
 * removal::deletionScript, so the tests exercise the text the removal code really writes. Results
 * are read as an outcome, an error number and an error message.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doubles/Children.h"
#include "doubles/InterruptingSignal.h"
#include "doubles/TempFolder.h"
#include "doubles/WorkingFolder.h"
#include "platform/DoShellScript.h"
#include "platform/Shell.h"
#include "platform/ShellScriptRunner.h"
#include "removal/DeletionScript.h"

namespace fs = std::filesystem;
using platform::parseDoShellScript;
using platform::ShellScriptRunner;

namespace {

// The script the removal routines write for these items.
std::string deletionScript(const std::vector<fs::path>& items, bool admin) {
  // Each fs::path converts through its native string, so the script names every path byte for
  // byte.
  std::vector<std::string> paths(items.begin(), items.end());
  return removal::deletionScript(paths, admin);
}

// --- parsing ---------------------------------------------------------------

struct ParseCase {
  // Also serves as the instance name's suffix and as what a failure prints.
  const char* name;
  std::string source;
  std::optional<std::string> commandLine;  // nullopt: must not compile
  bool admin = false;
};

// Lets gtest print a failing case by its name instead of dumping its bytes.
std::ostream& operator<<(std::ostream& os, const ParseCase& c) { return os << c.name; }

class ParseDoShellScript : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseDoShellScript, YieldsTheCommandLineOrRefuses) {
  const ParseCase& c = GetParam();
  auto parsed = parseDoShellScript(c.source);
  if (!c.commandLine) {
    // The streamed message is only evaluated when the expectation fails, that is when parsed holds
    // a value, so dereferencing it here reads a real result.
    EXPECT_FALSE(parsed) << "compiled to: " << parsed->commandLine;
    return;
  }
  // ASSERT stops the test before the dereferences below if nothing compiled.
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->commandLine, *c.commandLine);
  EXPECT_EQ(parsed->withAdministratorPrivileges, c.admin);
}

// The first group compiles and the second is refused. The grammar is strict: one blank exactly
// between tokens, a lowercase verb, "POSIX" in capitals, and "quoted form of" only over a nonempty
// absolute literal. For example, "/tmp/it's" becomes '/tmp/it'\''s'. The quote closes the word, an
// escaped quote follows, and the word reopens. Escapes \n, \t and \r become the real control
// characters, and any other escape is refused.
const ParseCase kParseCases[] = {
    {"EmptyPlain", R"(do shell script "")", "", false},
    {"EmptyAdmin", R"(do shell script "" with administrator privileges)", "", true},
    {"TwoItemsAdmin",
     R"#(do shell script "rm -rf " & quoted form of POSIX path of "/Applications/Lexora.app" & "; rm -rf " & quoted form of POSIX path of "/Library/Application Support/Ostrel Software" & "; " with administrator privileges)#",
     "rm -rf '/Applications/Lexora.app'; rm -rf '/Library/Application Support/Ostrel Software'; ",
     true},
    {"OneItemPlain", R"#(do shell script "rm -rf " & quoted form of POSIX path of "/tmp/x" & "; ")#",
     "rm -rf '/tmp/x'; ", false},
    {"SingleQuoteInPath", R"#(do shell script "rm -rf " & quoted form of POSIX path of "/tmp/it's")#",
     R"(rm -rf '/tmp/it'\''s')", false},
    {"EscapedQuoteAndBackslash",
     R"#(do shell script "rm -rf " & quoted form of POSIX path of "/tmp/a\"b\\c")#",
     R"(rm -rf '/tmp/a"b\c')", false},
    {"ControlEscapes", R"#(do shell script quoted form of POSIX path of "/tmp/n\nt\tr\r")#",
     "'/tmp/n\nt\tr\r'", false},
    {"OtherControlCharactersStandRaw", "do shell script \"a\x01\x1f\"", "a\x01\x1f", false},
    {"PlainLiteral", R"(do shell script "exit 3")", "exit 3", false},

    {"RelativePath", R"#(do shell script "rm -rf " & quoted form of POSIX path of "Applications/x")#", std::nullopt},
    {"EmptyPath", R"#(do shell script "rm -rf " & quoted form of POSIX path of "")#", std::nullopt},
    {"UnknownEscape", R"(do shell script "rm -rf \q")", std::nullopt},
    {"UnterminatedLiteral", R"(do shell script "rm -rf /)", std::nullopt},
    {"UnterminatedLiteralReadAsAdminClause", R"(do shell script " with administrator privileges)", std::nullopt},
    {"LiteralEndingInBackslash", R"(do shell script "abc\)", std::nullopt},
    {"TrailingText", R"(do shell script "" with administrator privileges now)", std::nullopt},
    {"TrailingBlank", R"(do shell script "" )", std::nullopt},
    {"QuoteEndsLiteralEarly", R"(do shell script "a"b")", std::nullopt},
    {"DanglingJoin", R"(do shell script "" & )", std::nullopt},
    {"AdminTwice", R"(do shell script "" with administrator privileges with administrator privileges)", std::nullopt},
    {"AdminMisspelt", R"(do shell script "" with administrator privilege)", std::nullopt},
    {"OtherVerb", R"(display dialog "rm -rf /")", std::nullopt},
    {"VerbWithoutBlank", R"(do shell script"")", std::nullopt},
    {"CapitalisedVerb", R"(Do shell script "")", std::nullopt},
    {"RmOutsideLiterals", R"(do shell script rm -rf "/tmp/x")", std::nullopt},
    {"DoubleBlankAfterVerb", R"(do shell script  "")", std::nullopt},
    {"DoubleBlankInJoin", R"(do shell script "" &  "")", std::nullopt},
    {"DoubleBlankBeforeAdmin", R"(do shell script ""  with administrator privileges)", std::nullopt},
    {"LowercasePosix", R"(do shell script quoted form of posix path of "/tmp/x")", std::nullopt},
    {"QuotedFormOfNonLiteral",
     R"(do shell script quoted form of POSIX path of quoted form of POSIX path of "/x")", std::nullopt},
    {"Empty", "", std::nullopt},
    {"LiteralWithoutVerb", R"("rm -rf /")", std::nullopt},
    {"BareWordForLiteral", R"(do shell script rm")", std::nullopt},
};

// Names each instance after its case, e.g.
// Cases/ParseDoShellScript.YieldsTheCommandLineOrRefuses/TwoItemsAdmin, so case names must be
// unique identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, ParseDoShellScript, testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ParseDoShellScriptRoundTrip, AnyPathComesBackAsOneShellWord) {
  // Holds a blank, single and double quotes, a backslash, newline, tab, carriage return, $ and
  // backticks: every character sh might otherwise act on.
  std::string path = "/a b/'q'/\"d\"/\\/\n\t\r/$x`y`";
  auto parsed = parseDoShellScript(deletionScript({path}, false));
  ASSERT_TRUE(parsed);
  // Only each ' is rewritten, as '\''. Everything else stays raw inside single quotes, where sh
  // treats nothing specially. The trailing "; " comes from deletionScript.
  EXPECT_EQ(parsed->commandLine, "rm -rf '/a b/'\\''q'\\''/\"d\"/\\/\n\t\r/$x`y`'; ");
}

// --- running ---------------------------------------------------------------

class ShellScriptRunnerTest : public testing::Test {
 protected:
  void SetUp() override {
    // Each test checks whether this file survives, so it exists before every test.
    target_ = dir_ / "target";
    touch(target_);
    // Gives every shell a fresh working folder, so anything found or written through a relative
    // path lands there.
    workingFolder_.emplace(dir_ / "cwd");
  }
  // Goes back to the earlier working folder before the temporary folder holding it is removed.
  void TearDown() override { workingFolder_.reset(); }

  // Creates or truncates the file with one byte.
  static void touch(const fs::path& p) { std::ofstream(p) << "x"; }

  fs::path executable(const std::string& name, const std::string& text) {
    fs::path p = dir_ / name;
    std::ofstream(p) << text;
    // owner_all replaces every permission bit, leaving mode 0700.
    fs::permissions(p, fs::perms::owner_all);
    return p;
  }

  // A stand-in for pkexec that notes its arguments and runs them.
  fs::path recordingPkexec() {
    // The log holds one line, the arguments joined by blanks, so a test can see exactly what
    // pkexec was asked to run.
    return executable("pkexec", "#!/bin/sh\necho \"$@\" > '" + (dir_ / "pkexec.log").string() +
                                    "'\nexec \"$@\"\n");
  }
  fs::path refusingPkexec(int status) {
    // Runs nothing it is given; the tests pass 126 and 127 as the statuses of a refused
    // authorisation.
    return executable("pkexec", "#!/bin/sh\nexit " + std::to_string(status) + "\n");
  }

  static platform::ScriptResult run(ShellScriptRunner::Options options, const std::string& source) {
    // execute is called without compile; ScriptThatDoesNotCompileRunsNothing shows it compiles on
    // its own.
    auto script = ShellScriptRunner(std::move(options)).create(source);
    return script->execute();
  }

  // dir_ is initialised from tmp_.path, so tmp_ must stay declared first.
  const doubles::TempFolder tmp_{"dss"};
  const fs::path dir_ = tmp_.path;
  fs::path target_;
  // Where every shell of these tests runs.
  std::optional<doubles::WorkingFolder> workingFolder_;
};

using Outcome = platform::ScriptResult::Outcome;

void expectResult(const platform::ScriptResult& r, Outcome outcome, int number,
                  const std::string& message) {
  // All three fields are checked, so the right outcome with a wrong number or message still fails.
  EXPECT_EQ(r.outcome, outcome);
  EXPECT_EQ(r.errorNumber, number);
  EXPECT_EQ(r.errorMessage, message);
}

TEST_F(ShellScriptRunnerTest, DeletesExactlyTheNamedItems) {
  // The sibling "it's" is the first word of this folder's name. A quoting fault that split "it's a
  // folder" at its blank would remove the sibling.
  fs::path folder = dir_ / "it's a folder";
  fs::create_directory(folder);
  touch(folder / "inside");
  fs::path file = dir_ / "say \"hi\" \\ now";
  touch(file);
  fs::path sibling = dir_ / "it's";
  touch(sibling);

  // Options read as {isRoot, pkexecPath, osascriptPath}: not root, no pkexec and no interpreter,
  // so the command goes straight to /bin/sh.
  auto script = ShellScriptRunner({false, "", ""}).create(deletionScript({folder, file}, false));
  ASSERT_TRUE(script->compile());
  expectResult(script->execute(), Outcome::Succeeded, 0, "");

  EXPECT_FALSE(fs::exists(folder));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(fs::exists(sibling));
  EXPECT_TRUE(fs::exists(target_));
}

TEST_F(ShellScriptRunnerTest, ScriptThatDoesNotCompileRunsNothing) {
  // Trailing text after the script, which the parser refuses as in the TrailingText case.
  std::string source = deletionScript({target_}, false) + " now";
  for (bool compileFirst : {true, false}) {
    SCOPED_TRACE(compileFirst ? "compiled first" : "executed directly");
    auto script = ShellScriptRunner({false, "", ""}).create(source);
    if (compileFirst) {
      EXPECT_FALSE(script->compile());
    }
    // The same result whether compile was called first or not.
    expectResult(script->execute(), Outcome::DidNotRun, -2741, "The script could not be compiled.");
    EXPECT_TRUE(fs::exists(target_));
  }
}

TEST_F(ShellScriptRunnerTest, FailingCommandReportsItsStatus) {
  // The shell's exit status 3 becomes both the error number and the message.
  expectResult(run({false, "", ""}, R"(do shell script "exit 3")"), Outcome::CommandFailed, 3,
               "The command exited with status 3.");
}

TEST_F(ShellScriptRunnerTest, AdminWithoutPkexecIsCanceledAndRunsNothing) {
  // Without root and without a pkexec path there is no way to gain privileges, so the runner
  // reports a cancellation and starts nothing.
  expectResult(run({false, "", ""}, deletionScript({target_}, true)), Outcome::DidNotRun, -128, "User canceled.");
  EXPECT_TRUE(fs::exists(target_));
}

TEST_F(ShellScriptRunnerTest, AdminGoesThroughPkexecWhenNotRoot) {
  fs::path pkexec = recordingPkexec();
  expectResult(run({false, pkexec.string(), ""}, deletionScript({target_}, true)), Outcome::Succeeded, 0, "");
  EXPECT_FALSE(fs::exists(target_));
  std::ifstream log(dir_ / "pkexec.log");
  std::string args;
  std::getline(log, args);
  // The only argument pkexec sees is /bin/sh: the command line itself reaches the shell another
  // way, not as an argument.
  EXPECT_EQ(args, "/bin/sh");
}

TEST_F(ShellScriptRunnerTest, PlainScriptOrRootNeverAsksPkexec) {
  fs::path pkexec = refusingPkexec(126);
  struct Case { bool isRoot; bool admin; } cases[] = {{true, true}, {false, false}};
  for (auto c : cases) {
    SCOPED_TRACE(testing::Message() << "root " << c.isRoot << " admin " << c.admin);
    // Recreated because the previous case removed it.
    touch(target_);
    expectResult(run({c.isRoot, pkexec.string(), ""}, deletionScript({target_}, c.admin)), Outcome::Succeeded, 0, "");
    EXPECT_FALSE(fs::exists(target_));
  }
}

TEST_F(ShellScriptRunnerTest, RefusedAuthorisationIsCanceledAndRunsNothing) {
  // Longer than a pipe holds, so the refusing stand-in exits while the script is
  // still being written to it.
  std::vector<fs::path> items{target_};
  for (int i = 0; i < 2000; ++i) items.push_back(dir_ / ("absent-" + std::to_string(i)));
  std::string source = deletionScript(items, true);
  // Both refusal statuses are read as the user cancelling.
  for (int status : {126, 127}) {
    SCOPED_TRACE(status);
    fs::path pkexec = refusingPkexec(status);
    expectResult(run({false, pkexec.string(), ""}, source), Outcome::DidNotRun, -128, "User canceled.");
    EXPECT_TRUE(fs::exists(target_));
  }
}

TEST_F(ShellScriptRunnerTest, CommandLineBeyondTheArgumentLimitStillRuns) {
  // Deep paths, so a few dozen rm commands make a long line and a loaded
  // machine still runs them well within the test's deadline.
  fs::path folder = dir_;
  while (folder.string().size() < 3700) folder /= std::string(200, 'f');
  fs::create_directories(folder);
  std::vector<fs::path> items;
  for (int i = 0; i < 40; ++i) {
    items.push_back(folder / ("item-" + std::to_string(i)));
    touch(items.back());
  }
  touch(folder / "keep");
  std::string source = deletionScript(items, false);
  // Linux refuses any single argument over 128 KiB, so `sh -c` could not carry it.
  const auto parsed = parseDoShellScript(source);
  ASSERT_TRUE(parsed);
  // Proves the line really passes 128 KiB, so this test covers the route that avoids sh -c.
  ASSERT_GT(parsed->commandLine.size(), 128u * 1024);

  expectResult(run({false, "", ""}, source), Outcome::Succeeded, 0, "");
  // Exactly one entry, "keep", is left.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  EXPECT_TRUE(fs::exists(folder / "keep"));
}

// Run as root, the caller's PATH must not choose which `rm` runs: neither a
// folder put first nor an empty entry (the working folder) is searched.
TEST_F(ShellScriptRunnerTest, RunsTheSystemsRmWhateverThePath) {
  const fs::path planted = dir_ / "planted";
  fs::create_directory(planted);
  const fs::path ran = dir_ / "planted-rm-ran";
  // Any run of this rm leaves the marker file that the last check looks for.
  executable("planted/rm", "#!/bin/sh\ntouch '" + ran.string() + "'\n");
  const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  const doubles::WorkingFolder inPlanted(planted);
  // planted comes first, then an empty entry, which sh reads as the working folder, itself
  // planted.
  setenv("PATH", (planted.string() + "::" + savedPath).c_str(), 1);

  const fs::path seen = dir_ / "path-seen";
  for (bool admin : {true, false}) {
    SCOPED_TRACE(admin ? "with administrator privileges" : "plain");
    touch(target_);
    expectResult(run({true, "", ""}, deletionScript({target_}, admin)), Outcome::Succeeded, 0, "");
    EXPECT_FALSE(fs::exists(target_));
    // Nor does the shell fall back on a search path of its own choosing.
    fs::remove(seen);
    // Writes the PATH the shell actually sees, in both plain and administrator runs as root.
    expectResult(run({true, "", ""}, R"(do shell script "printenv PATH > " & quoted form of POSIX path of ")" +
                                         seen.string() + "\"" + (admin ? " with administrator privileges" : "")),
                 Outcome::Succeeded, 0, "");
    std::ifstream in(seen);
    std::string searched;
    std::getline(in, searched);
    // The runner sets this fixed search path whatever the caller's PATH holds.
    EXPECT_EQ(searched, "/usr/bin:/bin:/usr/sbin:/sbin");
  }
  // Every check in the loop is an EXPECT, so this restore is always reached.
  setenv("PATH", savedPath.c_str(), 1);
  EXPECT_FALSE(fs::exists(ran));
}

// What asks for the administrator password comes from the first absolute PATH
// folder that holds an executable pkexec file: a later folder, or a relative one
// (the working folder), may be one the user can write to.
TEST(ShellScriptRunnerOptions, FindsTheFirstExecutablePkexecOnAbsolutePath) {
  const doubles::TempFolder tmp{"dss-path"};
  const fs::path& root = tmp.path;
  // Executable: a file with every owner bit. NotExecutable: read and write only. Folder: a
  // directory named pkexec. Missing: nothing.
  enum class Pkexec { Executable, NotExecutable, Folder, Missing };
  struct Entry {
    const char* folder;
    bool absolute;
    Pkexec pkexec;
  };
  // In PATH order; "first" is the one to choose.
  const Entry entries[] = {
      {"relative", false, Pkexec::Executable},  {"plain", true, Pkexec::NotExecutable},
      {"folder", true, Pkexec::Folder},         {"none", true, Pkexec::Missing},
      {"first", true, Pkexec::Executable},      {"second", true, Pkexec::Executable},
  };
  std::string path;
  for (const Entry& e : entries) {
    const fs::path pkexec = root / e.folder / "pkexec";
    fs::create_directories(pkexec.parent_path());
    // The directory gets owner_all too, so only its type, not a missing execute bit, can rule it
    // out.
    if (e.pkexec == Pkexec::Folder) fs::create_directory(pkexec);
    if (e.pkexec == Pkexec::Executable || e.pkexec == Pkexec::NotExecutable)
      std::ofstream(pkexec) << "#!/bin/sh\n";
    if (e.pkexec != Pkexec::Missing)
      fs::permissions(pkexec, e.pkexec == Pkexec::NotExecutable
                                  ? fs::perms::owner_read | fs::perms::owner_write
                                  : fs::perms::owner_all);
    // Joined with colons. The relative entry goes in as the bare word "relative", which resolves
    // against the working folder set below.
    path += (path.empty() ? "" : ":") + (e.absolute ? (root / e.folder).string() : e.folder);
  }

  const char* saved = std::getenv("PATH");
  const std::string savedPath = saved ? saved : "";
  std::string found, none;
  {
    // With root as the working folder, the relative entry names a real executable, so a lookup
    // that accepted relative entries would return it.
    const doubles::WorkingFolder inRoot(root);  // where the relative entry points
    setenv("PATH", path.c_str(), 1);
    // Read while PATH holds the crafted list; PATH is restored before the working folder goes
    // back.
    found = ShellScriptRunner::Options::fromSystem().pkexecPath;
    setenv("PATH", (root / "none").string().c_str(), 1);
    // A PATH whose only folder holds no pkexec yields an empty path.
    none = ShellScriptRunner::Options::fromSystem().pkexecPath;
    setenv("PATH", savedPath.c_str(), 1);
  }

  EXPECT_EQ(found, (root / "first" / "pkexec").string());
  EXPECT_EQ(none, "");
  // Run by root, nothing needs to ask for the password.
  EXPECT_EQ(ShellScriptRunner::Options::fromSystem().isRoot, geteuid() == 0);
}

}  // namespace

// Where the system has an AppleScript interpreter, it gets the script as
// written, and what it prints when it fails decides what the caller is told.
TEST_F(ShellScriptRunnerTest, AnInterpreterGetsTheScriptAsWrittenAndItsErrorIsRead) {
  const fs::path received = dir_ / "received";
  const std::string save = "cat > '" + received.string() + "'\n";
  struct Case {
    const char* label;
    std::string body;
    Outcome outcome;
    int number;
    std::string message;
  };
  // The runner reads the interpreter's "execution error" line from standard error: the number in
  // parentheses and the text before it. The error number -128 reads as a cancellation; 1 reads as
  // a failed command.
  const Case cases[] = {
      {"success", save + "exit 0\n", Outcome::Succeeded, 0, ""},
      {"refused prompt", save + "echo '0:143: execution error: User canceled. (-128)' >&2\nexit 1\n",
       Outcome::DidNotRun, -128, "User canceled."},
      {"failed rm, after much else on standard error",
       "yes noise | head -n 200000 >&2\n" + save +
           "echo '0:97: execution error: rm: x: Operation not permitted (1)' >&2\nexit 1\n",
       Outcome::CommandFailed, 1, "rm: x: Operation not permitted"},
  };
  const std::string source = deletionScript({target_}, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove(received);
    const fs::path interpreter = executable("osascript", "#!/bin/sh\n" + c.body);
    expectResult(run({false, "", interpreter.string()}, source), c.outcome, c.number, c.message);
    std::ifstream in(received);
    // The interpreter receives the script byte for byte as written, administrator clause included.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), source);
    EXPECT_TRUE(fs::exists(target_));  // the interpreter alone decides what runs
  }
}

// Until destroyed, every descriptor this process may open is taken.
class NoDescriptorsLeft {
 public:
  // Lowers the soft limit to at most 64, never raising it, so filling the table takes few opens,
  // then opens /dev/null until open fails.
  NoDescriptorsLeft() {
    getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit low = saved_;
    low.rlim_cur = std::min<rlim_t>(low.rlim_cur, 64);
    setrlimit(RLIMIT_NOFILE, &low);
    for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken_.push_back(fd);
  }
  // Closes every taken descriptor, then restores the saved limits.
  ~NoDescriptorsLeft() {
    for (int fd : taken_) close(fd);
    setrlimit(RLIMIT_NOFILE, &saved_);
  }
  // Copying is deleted: a copy's destructor would close the same descriptors a second time.
  NoDescriptorsLeft(const NoDescriptorsLeft&) = delete;
  NoDescriptorsLeft& operator=(const NoDescriptorsLeft&) = delete;

 private:
  rlimit saved_{};
  std::vector<int> taken_;
};

// A program that cannot be started, that a signal ends, or that ends with 1
// (as rm does when it fails) never reads as success: neither the interpreter,
// nor /bin/sh, nor pkexec in front of it.
TEST_F(ShellScriptRunnerTest, AProgramThatCannotStartFailsOrIsKilledNeverSucceeds) {
  enum class Via { Interpreter, Shell, Pkexec };
  enum class Program { Runs, Missing, NotExecutable, EnvironmentTooLarge, NoDescriptorsLeft };
  struct Case {
    const char* label;
    Via via;
    Program program;
    std::string body;  // the interpreter's or pkexec's script; for Via::Shell, the command's start
    Outcome outcome;
    int number;
    std::string message;  // "@" stands for the program's path
  };
  // Exit statuses after a signal are 128 plus its number: SIGKILL gives 137 and SIGTERM 143. A
  // killed interpreter means nothing ran, while a killed shell means the command failed. Any
  // pkexec that cannot start reads as a cancellation.
  const Case cases[] = {
      {"interpreter missing", Via::Interpreter, Program::Missing, "", Outcome::DidNotRun, ENOENT,
       "@ cannot be started: No such file or directory"},
      {"interpreter not executable", Via::Interpreter, Program::NotExecutable, "exit 0",
       Outcome::DidNotRun, EACCES, "@ cannot be started: Permission denied"},
      {"interpreter given too large an environment", Via::Interpreter, Program::EnvironmentTooLarge,
       "exit 0", Outcome::DidNotRun, E2BIG, "@ cannot be started: Argument list too long"},
      {"interpreter killed", Via::Interpreter, Program::Runs, "kill -KILL $$", Outcome::DidNotRun,
       128 + SIGKILL, "osascript ended with status 137."},
      {"interpreter terminated", Via::Interpreter, Program::Runs, "kill -TERM $$",
       Outcome::DidNotRun, 128 + SIGTERM, "osascript ended with status 143."},
      {"shell given too large an environment", Via::Shell, Program::EnvironmentTooLarge, "",
       Outcome::DidNotRun, E2BIG, "/bin/sh cannot be started: Argument list too long"},
      {"shell with no descriptors left", Via::Shell, Program::NoDescriptorsLeft, "",
       Outcome::DidNotRun, EMFILE, "/bin/sh cannot be started: Too many open files"},
      {"command ends with 1", Via::Shell, Program::Runs, "exit 1; ", Outcome::CommandFailed, 1,
       "The command exited with status 1."},
      {"command kills its shell", Via::Shell, Program::Runs, "kill -KILL $$; ",
       Outcome::CommandFailed, 128 + SIGKILL, "The command exited with status 137."},
      {"command terminates its shell", Via::Shell, Program::Runs, "kill -TERM $$; ",
       Outcome::CommandFailed, 128 + SIGTERM, "The command exited with status 143."},
      {"pkexec ends with 1, as its command did", Via::Pkexec, Program::Runs, "exit 1",
       Outcome::CommandFailed, 1, "The command exited with status 1."},
      {"pkexec killed", Via::Pkexec, Program::Runs, "kill -KILL $$", Outcome::CommandFailed,
       128 + SIGKILL, "The command exited with status 137."},
      {"pkexec missing", Via::Pkexec, Program::Missing, "", Outcome::DidNotRun, -128,
       "User canceled."},
      {"pkexec not executable", Via::Pkexec, Program::NotExecutable, "exec \"$@\"",
       Outcome::DidNotRun, -128, "User canceled."},
      {"pkexec given too large an environment", Via::Pkexec, Program::EnvironmentTooLarge,
       "exec \"$@\"", Outcome::DidNotRun, -128, "User canceled."},
  };
  constexpr const char* kOversized = "LEXORA_DSS_OVERSIZED";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    touch(target_);
    const fs::path program = dir_ / (c.via == Via::Pkexec ? "pkexec" : "osascript");
    // Removed first, so a file left by an earlier case cannot stand in for a missing one.
    fs::remove(program);
    // executable() takes a name under dir_, so only the file name is passed.
    if (c.program != Program::Missing) executable(program.filename(), "#!/bin/sh\n" + c.body + "\n");
    if (c.program == Program::NotExecutable)
      fs::permissions(program, fs::perms::owner_read | fs::perms::owner_write);

    std::string source = deletionScript({target_}, c.via == Via::Pkexec);
    ShellScriptRunner::Options options{false, "", ""};
    if (c.via == Via::Interpreter) options.osascriptPath = program.string();
    if (c.via == Via::Pkexec) options.pkexecPath = program.string();
    // Puts the body right after the literal's opening quote. `do shell script "rm -rf " & …`
    // becomes `do shell script "exit 1; rm -rf " & …`, so the body runs before rm.
    if (c.via == Via::Shell) source.insert(std::string_view("do shell script \"").size(), c.body);

    // Over what the system passes to a program it starts, so the start fails.
    if (c.program == Program::EnvironmentTooLarge)
      setenv(kOversized, std::string(256 * 1024, 'x').c_str(), 1);
    std::optional<NoDescriptorsLeft> noDescriptors;
    if (c.program == Program::NoDescriptorsLeft) noDescriptors.emplace();
    const platform::ScriptResult result = run(options, source);
    // Descriptors and the environment entry are given back right after the run, before any check
    // or later case.
    noDescriptors.reset();
    unsetenv(kOversized);

    std::string message = c.message;
    if (const auto at = message.find('@'); at != std::string::npos)
      message.replace(at, 1, program.string());
    expectResult(result, c.outcome, c.number, message);
    // In no case does rm run: the program never starts, ignores the script, or ends before the rm.
    EXPECT_TRUE(fs::exists(target_));
  }
}

// A signal that lands while a command is being handed over or while its end is
// awaited neither cuts the command short nor ends the wait: not for the script
// runner, nor for the framework shell that runs the settings commands. The shell
// goes on signalling after its last line is read, so signals land while its end
// is awaited, and removes the target only after that.
TEST_F(ShellScriptRunnerTest, ASignalToThisProcessNeitherCutsTheCommandShortNorEndsTheWait) {
  struct Case {
    const char* label;
    // The runner hands the command over on standard input, so a long one holds
    // this process in writing it; an argument cannot be that long.
    bool handedOverOnInput;
    std::function<void(const std::string& source)> run;
  };
  const Case cases[] = {
      {"script runner", true,
       [&](const std::string& source) {
         expectResult(run({false, "", ""}, source), Outcome::Succeeded, 0, "");
       }},
      {"framework shell", false,
       [](const std::string& source) {
         const auto parsed = parseDoShellScript(source);
         ASSERT_TRUE(parsed);
         platform::PosixShell().execute(parsed->commandLine);
       }},
  };
  // Installs the handler whose signals must interrupt this process's waits.
  const doubles::InterruptingSignal interrupting;
  const fs::path shellPid = dir_ / "shell-pid";
  const std::string signal = doubles::kSignalParent;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    touch(target_);
    fs::remove(shellPid);
    // The written "\\n" is a backslash-n escape in the literal, which the parser turns into a
    // newline. The first line records the shell's pid.
    std::string command = "echo $$ > '" + shellPid.string() + "'\\n";
    if (c.handedOverOnInput) {
      // The shell reads and runs a line at a time, so each pause in these lines
      // leaves the rest unread and this process waiting to write it.
      for (int i = 0; i < 5; ++i) command += signal + "; sleep 0.05\\n";
      // A 256 KiB comment line that no pipe holds at once, keeping this process writing while
      // signals land.
      command += "# " + std::string(256 * 1024, '.') + "\\n";
    }
    // Forty rounds of 0.02 s keep signals coming for about 0.8 s after the last line is read,
    // before rm runs.
    command += "i=0; while [ $i -lt 40 ]; do " + signal + "; sleep 0.02; i=$((i + 1)); done; rm -rf ";
    const std::string source = "do shell script \"" + command +
                               "\" & quoted form of POSIX path of \"" + target_.string() + "\"";
    doubles::ReapedAtEnd shell;  // one left running would signal on past the handler
    c.run(source);
    pid_t pid = 0;
    // The pid stays 0 if the file was never written.
    std::ifstream(shellPid) >> pid;
    ASSERT_GT(pid, 0) << "the shell never ran";
    shell.pids.push_back(pid);
    int status = 0;
    // -1 means the shell is no longer an unreaped child, so the run waited it out; 0 would mean it
    // still ran.
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), -1) << "the wait ended while the shell still ran";
    EXPECT_FALSE(fs::exists(target_)) << "the command's last line did not run";
  }
}
