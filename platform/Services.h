#pragma once
// Everything the removal routines reach outside the program, in one bundle.

#include "platform/AppleScript.h"
#include "platform/FileItem.h"
#include "platform/Processes.h"
#include "platform/Shell.h"
#include "platform/SystemLog.h"

namespace platform {

struct Services {
  FileSystem& files;
  ProcessTable& processes;
  Shell& shell;
  AppleScriptRunner& scripts;
  SystemLog& log;
};

}  // namespace platform
