#pragma once
// Application bundles made on disk, and programs started from inside them, so
// tests can meet real processes that carry a bundle identifier.

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace doubles {

// An identifier for bundles of the running test alone. ctest runs each test as a
// process of its own, in parallel and perhaps beside another run, and a walk of
// the process table sees them all; the pid, the test's name and a count keep two
// calls, here or elsewhere on the machine, from ever sharing one.
std::string uniqueBundleID();

// Creates dir/bundleName/Contents/{MacOS/,Info.plist} with CFBundleIdentifier = identifier; returns the bundle.
std::filesystem::path makeBundle(const std::filesystem::path& dir, const std::string& bundleName,
                                 const std::string& identifier, bool binaryPlist = false);

// Runs bundle/Contents/MacOS/exeName (copied from sourceBinary unless already there) with the argument "30"; returns once it runs.
pid_t startInBundle(const std::filesystem::path& bundle, const std::string& exeName,
                    const std::string& sourceBinary = "/bin/sleep");

}  // namespace doubles
