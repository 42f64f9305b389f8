#include "data/tree_branch_copy.h"

#include <vector>

#include "data/treeviewserver.h"  // last: the table header withdraws the C library's EOF macro

namespace data {

TreeCopyPlace copyPlace(const TreeNode& target, const TreeNode& targetParent, const TreeLevels& levels) {
  const TreeNode& under = levels.isLevelMax(target.level()) || levels.isException(target.level()) ? targetParent : target;
  return {under.child, levels.next(under.level())};
}

TreeCopy copyBranch(TREEVIEWSERVER& server, const TreeBranch& source, const std::string& targetParent,
                    char targetLevel, const TreeLevels& levels) {
  TreeCopy copy;
  if (source.empty() || targetParent.empty()) return copy;
  const int delta = targetLevel == '\0' ? 0 : TreeLevels::value(targetLevel) - TreeLevels::value(source.nodes[0].level());
  std::string newLevels;
  newLevels.reserve(source.size());
  for (const TreeNode& node : source.nodes) newLevels += levels.adjust(node.level(), delta);

  const std::vector<std::string> codes = tree::newChildren(newLevels);
  if (codes.size() != source.size()) {
    copy.noCodes = true;
    return copy;
  }
  std::vector<TreeNode> fresh;
  fresh.reserve(source.size());
  for (std::size_t i = 0; i < source.size(); ++i) {
    TreeNode node = source.nodes[i];
    const int32_t p = source.parent[i];
    node.parent = p < 0 ? targetParent : fresh[static_cast<std::size_t>(p)].child;
    node.child = codes[i];
    if (!levels.isException(node.level())) node.cargo.clear();
    node.recno = 0;
    fresh.push_back(std::move(node));
  }
  const std::size_t written = server.APPENDNODES(fresh);
  for (std::size_t i = 0; i < written; ++i) copy.nodes.add(std::move(fresh[i]), source.parent[i]);
  copy.ok = written == source.size();
  return copy;
}

}  // namespace data
