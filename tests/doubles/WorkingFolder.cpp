#include "doubles/WorkingFolder.h"

namespace fs = std::filesystem;

namespace doubles {

WorkingFolder::WorkingFolder(fs::path folder)
    : folder_(std::move(folder)), previous_(fs::current_path()) {
  fs::create_directories(folder_);
  fs::current_path(folder_);
}

WorkingFolder::~WorkingFolder() {
  std::error_code ignored;  // a destructor may not throw; the test is over anyway
  fs::current_path(previous_, ignored);
}

}  // namespace doubles
