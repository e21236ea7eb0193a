#pragma once
// Reading a text from the front, as the script and error readers do.

#include <string_view>

namespace platform {

// Consumes `prefix` from the front of `text` when it is there.
inline bool take(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

}  // namespace platform
