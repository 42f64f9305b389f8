// The level scheme of a tree table: which level character marks the top-level nodes, which the
// deeper levels in depth order and which the exception nodes (the outliner's note nodes). Both
// tree tables use "0", "123456789" and "X". The root ("!!!ROOT") has the level character "!".
#pragma once

#include <string>

#include "data/tree_node.h"

namespace data {

struct TreeLevels {
  char top = tree::LEVEL_TOP;         // LEVELTOP
  char exception = tree::LEVEL_NOTE;  // LEVELEXCEPTION
  std::string levels = "123456789";   // LEVELS, in depth order

  // LEVELMAX: the deepest level character.
  char max() const { return levels.empty() ? top : levels.back(); }

  // ISTOPLEVEL: a top-level node or the root.
  bool isTopLevel(char level) const { return level == top || level == '!'; }
  // ISTITLE: the first level below the top (in the outliner, outline titles).
  bool isTitle(char level) const { return !levels.empty() && level == levels.front(); }
  // ISLEVEL: one of the levels below the top.
  bool isLevel(char level) const { return level != '\0' && levels.find(level) != std::string::npos; }
  bool isLevelMax(char level) const { return level == max(); }
  bool isException(char level) const { return level == exception; }

  // LEVELNEXTGET: the level one deeper; the deepest level stays itself, the top level gives the
  // first of levels, any other character (the exception, "!") is answered unchanged.
  char next(char level) const;
  // LEVELADJUST: the level shifted by delta within "0" and the deepest level (a character that
  // is no digit counts as 0); the exception character and a delta of 0 leave it unchanged.
  char adjust(char level, int delta) const;
  // The numeric value a level character stands for in shifts: its digit, 0 for any other.
  static int value(char level) { return level >= '0' && level <= '9' ? level - '0' : 0; }
};

}  // namespace data
