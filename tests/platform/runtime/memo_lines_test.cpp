/*
 * Checks how a memo string is broken into display lines for a given width, tab size and wrap
 * setting.
 */
#include "platform/runtime/memo_lines.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

TEST(MemoLines, SplitsWrapsCutsAndExpandsTabs) {
  // With wrap, "the quick brown fox" at width 10 breaks at the space and drops it; without, the
  // cut keeps it. Tabs advance to the next stop, so x at column 4 puts y at 8. Width 0 means no
  // limit.
  struct Case {
    const char* memo;
    int width, tab;
    bool wrap;
    Lines expected;
  } cases[] = {
      {"", 10, 4, true, {}},
      {"one\r\ntwo\nthree", 10, 4, true, {"one", "two", "three"}},
      {"a\r\n\r\nb\r\n", 10, 4, true, {"a", "", "b"}},
      {"the quick brown fox", 10, 4, true, {"the quick", "brown fox"}},
      {"the quick brown fox", 10, 4, false, {"the quick ", "brown fox"}},
      {"abcdefghijklmnopq", 5, 4, true, {"abcde", "fghij", "klmno", "pq"}},
      {"exactly ten next", 10, 4, true, {"exactly", "ten next"}},
      {"abcdefghij klm", 10, 4, true, {"abcdefghij", "klm"}},
      {"\tx\ty", 20, 4, true, {"    x   y"}},
      {"\tx", 20, 0, true, {" x"}},
      {"no width limit here", 0, 4, true, {"no width limit here"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.memo);
    EXPECT_EQ(runtime::memoLines(c.memo, c.width, c.tab, c.wrap), c.expected);
  }
}

}  // namespace
