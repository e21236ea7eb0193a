#include "platform/ShellScriptRunner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/DoShellScript.h"
#include "platform/OsascriptError.h"

extern char** environ;

namespace platform {

namespace {

// Writes all of `data` to `fd`. A child that exits without reading closes the
// pipe under us; that must show as a failed write, not as SIGPIPE ending the
// whole program, so the signal is held back on this thread and any that was
// raised here is taken off again before the mask is restored.
void writeAll(int fd, const std::string& data) {
  sigset_t pipeOnly, previous;
  sigemptyset(&pipeOnly);
  sigaddset(&pipeOnly, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous);
  sigset_t pending;
  sigpending(&pending);
  bool wasPending = sigismember(&pending, SIGPIPE);

  bool broken = false;
  for (std::size_t done = 0; done < data.size();) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n >= 0) {
      done += static_cast<std::size_t>(n);
    } else if (errno != EINTR) {
      broken = errno == EPIPE;
      break;
    }
  }

  sigpending(&pending);
  if (broken && !wasPending && sigismember(&pending, SIGPIPE)) {
    int taken = 0;
    sigwait(&pipeOnly, &taken);  // returns at once: the signal is pending
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

struct Exit {
  int status = 0;      // exit status; 128 + signal when killed
  int startError = 0;  // errno when the program could not be started
  std::string standardError;  // when asked for

  static Exit notStarted(int error) { return {0, error, {}}; }
};

// An unnamed temporary file, closed on exec. The child's standard error goes
// there rather than into a pipe, so a child that writes much before it has
// read all its input can never leave both sides waiting on each other.
class ScratchFile {
 public:
  ScratchFile() : file_(std::tmpfile()) {
    if (file_ != nullptr) fcntl(fileno(file_), F_SETFD, FD_CLOEXEC);
  }
  ~ScratchFile() {
    if (file_ != nullptr) std::fclose(file_);
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  int fd() const { return file_ != nullptr ? fileno(file_) : -1; }

  std::string contents() const {
    std::string text;
    if (file_ == nullptr || lseek(fd(), 0, SEEK_SET) != 0) return text;
    char buffer[4096];
    for (;;) {
      const ssize_t got = read(fd(), buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return text;
      text.append(buffer, static_cast<std::size_t>(got));
    }
  }

 private:
  std::FILE* file_;
};

// Starts argv[0] with `input` on its standard input and the environment `envp`,
// and waits for it; with `keepStandardError`, what it wrote there comes back.
// The input never travels as an argument, so its length is not limited.
Exit runWithInput(const std::vector<std::string>& args, const std::string& input,
                  char* const* envp = environ, bool keepStandardError = false) {
  std::optional<ScratchFile> errors;
  if (keepStandardError) {
    errors.emplace();
    if (errors->fd() < 0) return Exit::notStarted(errno);
  }
  // Neither end may outlive the spawn in a child: a stray copy of the write end
  // would keep the shell waiting for more input.
  int fds[2];
  if (pipe(fds) != 0) return Exit::notStarted(errno);
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  fcntl(fds[1], F_SETFD, FD_CLOEXEC);

  std::vector<char*> argv;
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
  if (errors) posix_spawn_file_actions_adddup2(&actions, errors->fd(), STDERR_FILENO);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[0]);
  if (rc != 0) {
    close(fds[1]);
    return Exit::notStarted(rc);
  }

  writeAll(fds[1], input);
  close(fds[1]);

  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return Exit::notStarted(errno);
  }
  Exit exit{WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status), 0, {}};
  if (errors) exit.standardError = errors->contents();
  return exit;
}

using Outcome = ScriptResult::Outcome;

ScriptResult startFailure(const std::string& program, int error) {
  return {Outcome::DidNotRun, error, program + " cannot be started: " + std::strerror(error)};
}

// --- The system interpreter runs the script as written. --------------------
class OsaScript : public AppleScript {
 public:
  OsaScript(std::string source, std::string interpreter)
      : source_(std::move(source)), interpreter_(std::move(interpreter)) {}
  bool compile() override { return true; }
  ScriptResult execute() override {
    Exit exit = runWithInput({interpreter_}, source_, environ, true);
    if (exit.startError != 0) return startFailure(interpreter_, exit.startError);
    if (exit.status == 0) return {};
    // It ends with 1 whether the prompt was refused or a command failed; only
    // what it printed tells them apart.
    return readOsascriptError(exit.standardError, exit.status);
  }

 private:
  std::string source_;
  std::string interpreter_;
};

// What `do shell script` searches, whatever the caller's PATH: run as root,
// a PATH with "." or an empty entry would let a planted `rm` run instead.
constexpr const char* kScriptSearchPath = "PATH=/usr/bin:/bin:/usr/sbin:/sbin";

// This process's environment with the fixed search path in place of its own.
class ScriptEnvironment {
 public:
  ScriptEnvironment() {
    for (char** entry = environ; *entry != nullptr; ++entry)
      if (std::strncmp(*entry, "PATH=", 5) != 0) entries_.emplace_back(*entry);
    entries_.emplace_back(kScriptSearchPath);
    for (auto& entry : entries_) pointers_.push_back(entry.data());
    pointers_.push_back(nullptr);
  }
  char* const* get() const { return pointers_.data(); }

 private:
  std::vector<std::string> entries_;
  std::vector<char*> pointers_;
};

constexpr int kCompileErrorNumber = -2741;
constexpr int kUserCanceledNumber = -128;
// pkexec's own statuses for a dismissed prompt or a refused authorisation.
constexpr int kPkexecNotAuthorized = 126;
constexpr int kPkexecDismissed = 127;

class ShellScript : public AppleScript {
 public:
  ShellScript(std::string source, const ShellScriptRunner::Options& options)
      : source_(std::move(source)), options_(options) {}

  bool compile() override {
    command_ = parseDoShellScript(source_);
    compiled_ = true;
    return command_.has_value();
  }

  ScriptResult execute() override {
    if (!compiled_) compile();
    if (!command_)
      return {Outcome::DidNotRun, kCompileErrorNumber, "The script could not be compiled."};

    bool viaPkexec = command_->withAdministratorPrivileges && !options_.isRoot;
    if (viaPkexec && options_.pkexecPath.empty()) return userCanceled();

    std::vector<std::string> args{"/bin/sh"};
    if (viaPkexec) args.insert(args.begin(), options_.pkexecPath);
    const ScriptEnvironment environment;
    Exit exit = runWithInput(args, command_->commandLine, environment.get());

    if (viaPkexec && (exit.startError != 0 || exit.status == kPkexecNotAuthorized ||
                      exit.status == kPkexecDismissed)) {
      return userCanceled();
    }
    if (exit.startError != 0) return startFailure(args[0], exit.startError);
    if (exit.status != 0) {
      return {Outcome::CommandFailed, exit.status,
              "The command exited with status " + std::to_string(exit.status) + "."};
    }
    return {};
  }

 private:
  static ScriptResult userCanceled() {
    return {Outcome::DidNotRun, kUserCanceledNumber, "User canceled."};
  }

  std::string source_;
  ShellScriptRunner::Options options_;
  bool compiled_ = false;
  std::optional<ShellScriptCommand> command_;
};

bool isExecutableFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         access(path.c_str(), X_OK) == 0;
}

}  // namespace

ShellScriptRunner::Options ShellScriptRunner::Options::fromSystem() {
  Options options;
  options.isRoot = geteuid() == 0;
#ifdef __APPLE__
  options.osascriptPath = "/usr/bin/osascript";
#endif
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    // A relative entry would let the current folder choose what asks for privileges.
    if (!folder.starts_with('/')) continue;
    std::string candidate = folder + "/pkexec";
    if (isExecutableFile(candidate)) {
      options.pkexecPath = candidate;
      break;
    }
  }
  return options;
}

std::unique_ptr<AppleScript> ShellScriptRunner::create(const std::string& source) {
  if (!options_.osascriptPath.empty())
    return std::make_unique<OsaScript>(source, options_.osascriptPath);
  return std::make_unique<ShellScript>(source, options_);
}

}  // namespace platform
