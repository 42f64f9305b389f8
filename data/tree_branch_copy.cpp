/*
 * Shifts the levels in its own copy of a branch; APPENDBRANCH then gives each node its code and
 * parent, reading only the level from child.
 */
#include "data/tree_branch_copy.h"

namespace data {

TreeCopyPlace copyPlace(const TreeNode& target, const TreeNode& targetParent, const TreeLevels& levels) {
  const TreeNode& under =
      levels.isLevelMax(target.level()) || levels.isException(target.level()) ? targetParent : target;
  return {under.child, levels.next(under.level())};
}

TreeCopy copyBranch(TREEVIEWSERVER& server, const TreeBranch& source, const std::string& targetParent, char targetLevel,
                    const TreeLevels& levels) {
  if (source.empty()) return {};
  // Target '3' and source '1' give 2, so the branch's '2' nodes become '4'.
  const int delta =
      targetLevel == '\0' ? 0 : TreeLevels::value(targetLevel) - TreeLevels::value(source.nodes[0].level());
  TreeBranch fresh = source;
  fresh.focus = -1;
  for (TreeNode& node : fresh.nodes) {
    // Tested before child is overwritten, while level() still answers the old level.
    if (!levels.isException(node.level())) node.cargo.clear();
    node.child = std::string(1, levels.adjust(node.level(), delta));
  }
  return server.APPENDBRANCH(std::move(fresh), targetParent);
}

}  // namespace data
