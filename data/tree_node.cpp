#include "data/tree_node.h"

#include <map>
#include <utility>

#include "data/data_app.h"
#include "data/ds_syscodes.h"
#include "platform/runtime/text_basics.h"

namespace data {
namespace tree {
namespace {

bool isCode(const std::string& code) {
  return code.size() == 6 && code.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

bool isLevel(char level) { return (level >= '0' && level <= '9') || level == LEVEL_NOTE; }

bool isChild(const std::string& child) {
  return child.size() == CODE_WIDTH && isLevel(child[0]) && child.find(' ') == std::string::npos;
}

bool isNoteNode(const std::string& child) { return !child.empty() && child[0] == LEVEL_NOTE; }

std::string noteCargo(const std::string& noteCode) { return "N" + noteCode; }

std::string noteCodeOfCargo(const std::string& cargo) {
  if (cargo.empty() || cargo[0] != 'N') return "";
  std::string code = cargo.substr(1);
  while (!code.empty() && code.back() == ' ') code.pop_back();
  return code;
}

std::string newChild(char level, KELSERVER* tree) {
  if (!isLevel(level)) return "";
  // The tree has no order on CHILD: its nodes are read to keep a name it holds from coming again.
  const CodeHolder holder{tree, "", std::string(1, level), "CHILD"};
  const std::string code = dataApp().PTRNEXTGET(std::string(1, level), tree ? &holder : nullptr);
  // A failed counter answers "ERROR"; a node named after it would collide with the next one.
  if (!isCode(code)) return "";
  return std::string(1, level) + code;
}

std::vector<std::string> newChildren(const std::string& levels, KELSERVER* tree) {
  if (levels.empty()) return {};
  // How many codes each counter gives, in the order the levels first occur.
  std::vector<std::pair<std::string, uint32_t>> blocks;
  std::map<char, std::size_t> slot;
  for (char level : levels) {
    if (!isLevel(level)) return {};
    auto [it, fresh] = slot.try_emplace(level, blocks.size());
    if (fresh) blocks.push_back({std::string(1, level), 0});
    ++blocks[it->second].second;
  }
  // Each counter's codes stand in the tree's CHILD after its level character, the counter's name.
  const CodeHolder holder{tree, "", "", "CHILD"};
  const std::vector<std::string> firsts = dataApp().PTRRESERVEGET(blocks, tree ? &holder : nullptr);
  if (firsts.size() != blocks.size()) return {};
  std::vector<uint64_t> next;
  for (const std::string& first : firsts) {
    if (!isCode(first)) return {};
    next.push_back(std::stoull(first));
  }
  for (std::size_t i = 0; i < blocks.size(); ++i)
    if (next[i] + blocks[i].second - 1 > 999999) return {};
  std::vector<std::string> children;
  children.reserve(levels.size());
  for (char level : levels) children.push_back(std::string(1, level) + text::zeroPadded(next[slot[level]]++, 6));
  return children;
}

}  // namespace tree

std::vector<uint16_t> TreeBranch::depths() const {
  std::vector<uint16_t> depth(nodes.size(), 0);
  for (std::size_t i = 0; i < nodes.size(); ++i)
    if (parent[i] >= 0) depth[i] = static_cast<uint16_t>(depth[static_cast<std::size_t>(parent[i])] + 1);
  return depth;
}

std::vector<std::size_t> TreeBranch::children(int32_t i) const {
  std::vector<std::size_t> found;
  for (std::size_t j = 0; j < nodes.size(); ++j)
    if (parent[j] == i) found.push_back(j);
  return found;
}

}  // namespace data
