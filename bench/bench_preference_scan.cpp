// The preference scan over a crowded Preferences folder, against find(1) doing
// the same listing and match:
//   find DIR -mindepth 1 -maxdepth 1 -iname 'rid.ovazuvivavevav.*'
// Prints the median time of each, their ratio and each one's peak memory; exits
// non-zero when the scan keeps the wrong entries or keeps them out of name order.
// Run: build-bench/bench/bench_preference_scan [entries]

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/RealFileSystem.h"
#include "removal/Gathering.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kRuns = 10;
constexpr const char* kPrefix = "rid.ovazuvivavevav.";

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double mebibytes(long kibibytes) { return static_cast<double>(kibibytes) / 1024.0; }

long ownPeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Written here rather than borrowed from the routine under test, so a fault
// there cannot hide itself.
bool hasPrefixIgnoringAsciiCase(const std::string& name) {
  const size_t length = std::strlen(kPrefix);
  if (name.size() < length) return false;
  for (size_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    if (c != static_cast<unsigned char>(kPrefix[i])) return false;
  }
  return true;
}

// A temporary folder of its own, removed with everything in it.
struct TempFolder {
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "lexora-prefscan-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::exit(2);
    }
    path = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

// Lays out `count` entries: one in ten begins with the prefix in a random mix of
// letter cases, some others only nearly do, and a few are folders or dangling
// links. Names are made unique by a scrambled number, so the order they are
// created in is not their name order. Returns how many begin with the prefix,
// or -1 when an entry cannot be made.
long layOutPreferences(const fs::path& folder, int count) {
  static const char* const kOthers[] = {
      "com.example.", "Com.Example.", ".GlobalPreferences.", "zz.", "ri", "\xce\xa9mega.",
      // Near misses: one byte off the prefix, or the prefix not at the start.
      "rid.ovazuvivavevav", "rid.ovazuvivavevaw.", "rid_ovazuvivavevav.", "RID.OVAZUVIVAVEVA.",
      "xrid.ovazuvivavevav.", "~rid.ovazuvivavevav.",
  };
  std::mt19937 random(20240601);
  long matching = 0;
  for (int i = 0; i < count; ++i) {
    const std::string tag = std::to_string(static_cast<uint32_t>(i) * 2654435761u);
    std::string name;
    if (i % 10 == 0) {
      for (const char* c = kPrefix; *c != '\0'; ++c) {
        const bool upper = *c >= 'a' && *c <= 'z' && (random() & 1) != 0;
        name += upper ? static_cast<char>(*c - 'a' + 'A') : *c;
      }
      // A byte above 127 right after the prefix: a signed comparison would misplace it.
      static const char* const kTails[] = {"Item ", "item ", "\xc3\x89l\xc3\xa9ment ", "_", "~"};
      name += kTails[random() % std::size(kTails)] + tag + ".plist";
    } else {
      name = kOthers[random() % std::size(kOthers)] + tag + ".plist";
    }
    if (hasPrefixIgnoringAsciiCase(name)) ++matching;
    const std::string path = (folder / name).string();
    int made;
    if (i % 997 == 0) {
      made = mkdir(path.c_str(), 0755);
    } else if (i % 1009 == 0) {
      made = symlink("nowhere", path.c_str());
    } else {
      int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
      made = fd < 0 ? -1 : close(fd);
    }
    if (made != 0) {
      std::perror(path.c_str());
      return -1;
    }
  }
  return matching;
}

// What one scan run reports back from its own process.
struct ScanRun {
  double seconds;
  long peakKiB;
  long found;
  char fault[256];
};

// The scan in a process of its own, so its peak is its own and not the
// fixture's or an earlier run's.
bool scanInChild(const fs::path& root, const fs::path& home, const fs::path& preferences,
                 long expected, ScanRun& run) {
  int channel[2];
  if (pipe(channel) != 0) return false;
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    close(channel[0]);
    ScanRun result{};
    try {
      const Clock::time_point start = Clock::now();
      platform::RealFileSystem disk(root, home);
      removal::RemovalList files;
      removal::gatherPreferenceItems(files, disk, kPrefix);
      result.seconds = secondsSince(start);
      result.found = static_cast<long>(files.size());
      std::string fault;
      if (result.found != expected)
        fault = "kept " + std::to_string(result.found) + " entries, not " +
                std::to_string(expected);
      const std::string folder = preferences.string() + "/";
      for (size_t i = 0; i < files.size() && fault.empty(); ++i) {
        const std::string name = files[i].name();
        if (!hasPrefixIgnoringAsciiCase(name))
          fault = "kept an entry without the prefix: " + name;
        else if (files[i].nativePath() != folder + name)
          fault = "kept an entry at the wrong path: " + files[i].nativePath();
        else if (i > 0 && !(files[i - 1].name() < name))
          fault = "kept " + files[i - 1].name() + " before " + name;
      }
      std::snprintf(result.fault, sizeof result.fault, "%s", fault.c_str());
    } catch (const std::exception& error) {
      std::snprintf(result.fault, sizeof result.fault, "raised: %s", error.what());
    }
    result.peakKiB = ownPeakKiB();
    const bool sent = write(channel[1], &result, sizeof result) == sizeof result;
    _exit(sent ? 0 : 1);
  }
  close(channel[1]);
  const bool received = read(channel[0], &run, sizeof run) == sizeof run;
  close(channel[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return received && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct FindRun {
  double seconds;
  long peakKiB;
};

// The find command, its output going to `output`. wait4 gives this one child's
// peak; RUSAGE_CHILDREN would mix in the scan runs, which are children too.
bool runFind(const fs::path& preferences, const char* output, FindRun& run) {
  const std::string folder = preferences.string();
  const std::string pattern = std::string(kPrefix) + "*";
  const char* argv[] = {"find", folder.c_str(), "-mindepth", "1", "-maxdepth", "1",
                        "-iname", pattern.c_str(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output, O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  const Clock::time_point start = Clock::now();
  pid_t pid;
  const int spawned =
      posix_spawnp(&pid, "find", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    std::fprintf(stderr, "find cannot be started: %s\n", std::strerror(spawned));
    return false;
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  run.seconds = secondsSince(start);
  run.peakKiB = usage.ru_maxrss;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

long countLines(const fs::path& file) {
  std::ifstream in(file);
  long lines = 0;
  for (std::string line; std::getline(in, line);) ++lines;
  return lines;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

int run(int entries) {
  TempFolder base;
  const fs::path root = base.path / "root";
  const fs::path home = base.path / "home";
  const fs::path preferences = home / "Library" / "Preferences";
  fs::create_directories(root);
  fs::create_directories(preferences);
  const long expected = layOutPreferences(preferences, entries);
  if (expected < 0) return 2;

  // Untimed: warms the folder's cache for both and checks that find keeps the
  // same entries the scan must keep, so both do the same work.
  const fs::path listing = base.path / "find-output";
  FindRun findRun{};
  if (!runFind(preferences, listing.c_str(), findRun)) {
    std::fprintf(stderr, "find failed\n");
    return 1;
  }
  if (countLines(listing) != expected) {
    std::fprintf(stderr, "find kept %ld entries, the fixture has %ld\n", countLines(listing),
                 expected);
    return 1;
  }
  std::vector<double> scanSeconds, findSeconds;
  long scanPeak = 0, findPeak = 0;
  for (int i = 0; i < kRuns; ++i) {
    ScanRun scanRun{};
    if (!scanInChild(root, home, preferences, expected, scanRun)) {
      std::fprintf(stderr, "the scan run did not report back\n");
      return 1;
    }
    if (scanRun.fault[0] != '\0') {
      std::fprintf(stderr, "the scan %s\n", scanRun.fault);
      return 1;
    }
    scanSeconds.push_back(scanRun.seconds);
    scanPeak = std::max(scanPeak, scanRun.peakKiB);
    if (!runFind(preferences, "/dev/null", findRun)) {
      std::fprintf(stderr, "find failed\n");
      return 1;
    }
    findSeconds.push_back(findRun.seconds);
    findPeak = std::max(findPeak, findRun.peakKiB);
  }

  const double scan = median(scanSeconds), find = median(findSeconds);
  std::printf("preference scan: %d entries, %ld kept, median of %d interleaved runs\n", entries,
              expected, kRuns);
  std::printf("  scan   %8.3f s   peak %7.1f MiB\n", scan, mebibytes(scanPeak));
  std::printf("  find   %8.3f s   peak %7.1f MiB\n", find, mebibytes(findPeak));
  std::printf("  ratio  %8.2f x\n", scan / find);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int entries = argc > 1 ? std::atoi(argv[1]) : 100000;
  if (entries <= 0) {
    std::fprintf(stderr, "usage: %s [entries]\n", argv[0]);
    return 2;
  }
  // Caught here so that the temporary folder is removed on the way out.
  try {
    return run(entries);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 2;
  }
}
