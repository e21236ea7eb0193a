/*
 * Checks that replaceAll swaps each occurrence of the search text, without searching again what it
 * has put in (so "aaa" becomes six a's, not endlessly more), and returns the text unchanged when
 * the search text is empty.
 */
#include <gtest/gtest.h>

#include "removal/Text.h"

TEST(ReplaceAll, ReplacesEveryOccurrenceOnceAndEndsForAnEmptySearch) {
  struct Case {
    const char* text;
    const char* from;
    const char* to;
    const char* expected;
  };
  const Case cases[] = {
      {"{0} Uninstaller", "{0}", "Lexora", "Lexora Uninstaller"},
      {"{0} and {0}", "{0}", "Lexora", "Lexora and Lexora"},
      {"Rettel engelska", " ", "", "Rettelengelska"},
      {"aaa", "a", "aa", "aaaaaa"},  // what is put in is not searched again
      {"no placeholder", "{0}", "Lexora", "no placeholder"},
      {"abc", "", "x", "abc"},
      {"", "", "x", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.from);
    EXPECT_EQ(removal::replaceAll(c.text, c.from, c.to), c.expected);
  }
}
