#include <plist/plist.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ios>
#include <iterator>
#include <memory>
#include <optional>

#include "platform/Processes.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

using PlistPtr = std::unique_ptr<void, decltype(&plist_free)>;

// The Info.plist of the bundle an executable runs from, if it sits directly in
// <bundle>/Contents/MacOS/. The bundle's own name is not checked: helpers ship
// as .service, .xpc and so on, and they are ours all the same.
std::optional<fs::path> infoPlistFor(const fs::path& executable) {
  const fs::path macos = executable.parent_path();
  const fs::path contents = macos.parent_path();
  if (macos.filename() != "MacOS" || contents.filename() != "Contents") return std::nullopt;
  return contents / "Info.plist";
}

std::optional<std::string> readWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  try {
    return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  } catch (const std::ios_base::failure&) {  // a read error (a folder, say) throws from the iterator
    return std::nullopt;
  }
}

}  // namespace

std::string bundleIdentifierForExecutable(const std::string& executable) {
  const auto plistPath = infoPlistFor(executable);
  if (!plistPath) return {};
  const auto data = readWhole(*plistPath);
  if (!data || data->size() > UINT32_MAX) return {};

  // libplist tells XML from binary by the first bytes, and yields null on anything it cannot parse.
  plist_t raw = nullptr;
  plist_from_memory(data->data(), static_cast<uint32_t>(data->size()), &raw);
  const PlistPtr root(raw, &plist_free);
  if (!root || plist_get_node_type(root.get()) != PLIST_DICT) return {};

  plist_t id = plist_dict_get_item(root.get(), "CFBundleIdentifier");  // owned by root
  if (!id || plist_get_node_type(id) != PLIST_STRING) return {};
  uint64_t length = 0;
  const char* text = plist_get_string_ptr(id, &length);
  return text ? std::string(text, length) : std::string();
}

}  // namespace platform
