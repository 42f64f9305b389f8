/*
 * Moves level characters one step deeper or by a signed shift.
 */
#include "data/tree_levels.h"

#include <algorithm>

namespace data {

char TreeLevels::next(char level) const {
  if (level == max()) return level;
  const std::size_t at = levels.find(level);
  // The deepest level has returned already, so at + 1 stays inside levels.
  if (at != std::string::npos) return levels[at + 1];
  if (level == top && !levels.empty()) return levels.front();
  return level;
}

char TreeLevels::adjust(char level, int delta) const {
  if (delta == 0 || level == exception) return level;
  // '8' shifted by 3 is cut to 9.
  const int shifted = std::clamp(value(level) + delta, 0, value(max()));
  return static_cast<char>('0' + shifted);
}

}  // namespace data
