/*
 * Compares strings byte by byte, folding only ASCII letters to lower case, and replaces substrings
 * from left to right.
 */
#include "removal/Text.h"

namespace removal {
namespace {

// Bytes outside A to Z, including every byte above 127, pass through unchanged, so non-ASCII
// letters still compare case-sensitively.
unsigned char asciiLower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

// Both strings must hold at least `length` bytes; the two public callers check their sizes first.
bool samePrefix(const std::string& a, const std::string& b, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  return true;
}

}  // namespace

bool equalsIgnoringAsciiCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && samePrefix(a, b, a.size());
}

bool beginsWithIgnoringAsciiCase(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && samePrefix(text, prefix, prefix.size());
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  // An empty text occurs everywhere and nowhere; there is nothing to replace.
  if (from.empty()) return text;
  // The search resumes after the inserted text, so that text is never searched again: replacing
  // "a" with "aa" in "aa" gives "aaaa".
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace removal
