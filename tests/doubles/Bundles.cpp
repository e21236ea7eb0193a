#include "doubles/Bundles.h"

#include <gtest/gtest.h>
#include <plist/plist.h>
#include <spawn.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

extern char** environ;

namespace fs = std::filesystem;

namespace doubles {

std::string uniqueBundleID() {
  static std::atomic<unsigned> count{0};
  std::string name = "NoTest";
  if (const auto* test = ::testing::UnitTest::GetInstance()->current_test_info()) {
    name = std::string(test->test_suite_name()) + "." + test->name();
  }
  // Parameterised tests put '/' in their names; an identifier has letters, digits, '-' and '.'.
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.') c = '-';
  }
  return "test.lexora." + std::to_string(::getpid()) + "." + name + "." + std::to_string(++count);
}

fs::path makeBundle(const fs::path& dir, const std::string& bundleName, const std::string& identifier,
                    bool binaryPlist) {
  const fs::path bundle = dir / bundleName;
  fs::create_directories(bundle / "Contents" / "MacOS");

  plist_t dict = plist_new_dict();
  plist_dict_set_item(dict, "CFBundleIdentifier", plist_new_string(identifier.c_str()));
  plist_dict_set_item(dict, "CFBundleName", plist_new_string(bundleName.c_str()));
  char* data = nullptr;
  uint32_t length = 0;
  if (binaryPlist) {
    plist_to_bin(dict, &data, &length);
  } else {
    plist_to_xml(dict, &data, &length);
  }
  plist_free(dict);
  if (!data) throw std::runtime_error("libplist cannot write the Info.plist of " + bundleName);

  std::ofstream(bundle / "Contents" / "Info.plist", std::ios::binary).write(data, length);
  std::free(data);  // libplist 2.3 dropped its own free calls; both versions allocate with malloc
  return bundle;
}

pid_t startInBundle(const fs::path& bundle, const std::string& exeName, const std::string& sourceBinary) {
  const fs::path exe = bundle / "Contents" / "MacOS" / exeName;
  // A copy already there may be running, and a running file cannot be written (ETXTBSY).
  if (!fs::exists(exe)) {
    fs::copy_file(sourceBinary, exe);
    fs::permissions(exe, fs::perms::owner_all, fs::perm_options::add);
  }

  // glibc's posix_spawn returns only once the child has exec'd (or failed to), so
  // the new process already shows the copied executable in /proc.
  const std::string path = exe.string();
  const char* argv[] = {path.c_str(), "30", nullptr};
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, path.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ);
  if (rc != 0) throw std::runtime_error(path + " cannot be started: " + std::strerror(rc));
  return pid;
}

}  // namespace doubles
