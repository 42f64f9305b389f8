#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/runtime/text_basics.h"
#include "platform/system/file_system.h"
#include "data/treeviewserver.h"  // last: the table header withdraws the C library's EOF macro

namespace data {
namespace {

uint16_t number(double n) {
  if (!std::isfinite(n) || n < 0 || n > 99) return 0;
  return static_cast<uint16_t>(n);
}

uint16_t number(const xbase::Value& value) {
  const auto* n = std::get_if<double>(&value);
  return n ? number(*n) : uint16_t(0);
}

// A numeric field as stored, read as the table reads it: all blanks are 0.
uint16_t storedNumber(std::string_view stored) {
  const std::size_t first = stored.find_first_not_of(' ');
  if (first == std::string_view::npos) return 0;
  char digits[32];
  const std::size_t n = std::min(stored.size() - first, sizeof digits - 1);
  std::memcpy(digits, stored.data() + first, n);
  digits[n] = '\0';
  return number(std::strtod(digits, nullptr));
}

std::string recnoKey(uint32_t recno) { return std::to_string(recno); }

// The codes a whole tree has read so far: open addressing over a table of at least twice as
// many slots as codes, made once. A sorted list of every code, searched for each node, cost a
// tenth of the outliner's opening.
class CodeMarks {
 public:
  explicit CodeMarks(std::size_t codes) {
    std::size_t size = 16;
    while (size < codes * 2) size <<= 1;
    keys_.assign(size, 0);
    mask_ = size - 1;
  }
  // Whether code was not marked yet; it is from now on.
  bool mark(uint64_t code) {
    // A free slot holds 0, the packed empty code, which is marked apart.
    if (code == 0) return !std::exchange(emptyMarked_, true);
    for (std::size_t at = spread(code) & mask_;; at = (at + 1) & mask_) {
      if (keys_[at] == 0) {
        keys_[at] = code;
        return true;
      }
      if (keys_[at] == code) return false;
    }
  }

 private:
  // Packed codes share their leading characters: every bit of the code decides the slot.
  static std::size_t spread(uint64_t v) {
    v ^= v >> 33;
    v *= 0xff51afd7ed558ccdULL;
    v ^= v >> 33;
    return static_cast<std::size_t>(v);
  }
  runtime::ScratchArray<uint64_t> keys_;
  bool emptyMarked_ = false;
  std::size_t mask_ = 0;
};

}  // namespace

TREEVIEWSERVER::TREEVIEWSERVER(const std::string& file, std::optional<bool> shared, bool readOnly,
                               const std::string& driver, const std::string& name)
    : KELSERVER(file, shared, readOnly, driver, name) {
  if (!USED()) return;
  ORDERSAVEINIT("Parent");
  posParent_ = FIELDPOS("PARENT");
  posChild_ = FIELDPOS("CHILD");
  posCargo_ = FIELDPOS("CARGO");
  posImage_ = FIELDPOS("ISELECT");
  posOverlay_ = FIELDPOS("IOVERLAY");
  posState_ = FIELDPOS("ISTATE");
  posStyle_ = FIELDPOS("STYLE");
  posTitle_ = FIELDPOS("TITLE");
  const xbase::FieldList& fields = table()->fields();
  auto slice = [&](int pos) {
    return pos ? StoredField{fields[pos - 1].offset, fields[pos - 1].length} : StoredField{};
  };
  stored_ = {slice(posParent_),  slice(posChild_), slice(posCargo_), slice(posImage_),
             slice(posOverlay_), slice(posState_), slice(posStyle_), slice(posTitle_)};
}

TREEVIEWSERVER::~TREEVIEWSERVER() = default;

std::string TREEVIEWSERVER::key(const std::string& parent, const std::string& child) {
  return text::fitted(parent, tree::CODE_WIDTH) + text::fitted(child, tree::CODE_WIDTH);
}

// ---------------------------------------------------------------- reading

bool TREEVIEWSERVER::ITEMEXISTS(const std::string& parent, const std::string& child) {
  if (parent.empty() || child.empty() || !USED()) return false;
  return SEEK(xbase::Value(key(parent, child))) && !EOF() && !DELETED();
}

TreeNode TREEVIEWSERVER::ITEMREAD() {
  TreeNode node;
  auto textAt = [&](int pos) { return pos ? xbase::textOf(FIELDGET(pos)) : std::string(); };
  auto numberAt = [&](int pos) { return pos ? number(FIELDGET(pos)) : uint16_t(0); };
  node.parent = textAt(posParent_);
  node.child = textAt(posChild_);
  node.cargo = text::trimRight(textAt(posCargo_));
  node.image = numberAt(posImage_);
  node.overlay = numberAt(posOverlay_);
  node.state = numberAt(posState_);
  node.style = numberAt(posStyle_);
  // A disabled item never opens by itself: it is read collapsed.
  if (node.disabled()) node.setStyle(tree::STYLE_EXPANDED, false);
  node.title = text::trim(textAt(posTitle_));
  node.recno = RECNO();
  return node;
}

std::vector<TreeNode> TREEVIEWSERVER::childrenBySeek(const std::string& code) {
  std::vector<TreeNode> children;
  const std::string parent = text::fitted(code, tree::CODE_WIDTH);
  for (bool more = SEEK(xbase::Value(parent)); more && !EOF(); more = SKIP()) {
    if (DELETED()) continue;
    TreeNode node = ITEMREAD();
    if (node.parent != parent) break;
    children.push_back(std::move(node));
  }
  return children;
}

void TREEVIEWSERVER::skipped(const TreeNode& node) {
  APP->ERRLOGWRITE(NAME() + ": record " + std::to_string(node.recno) + " (PARENT " + node.parent + ", CHILD " +
                   node.child + ") names a node read already: not read again");
}

void TREEVIEWSERVER::readWhole(TreeRecords& records) {
  // The records are read in bulk, in record order, their texts kept without their blanks, and
  // placed in the order "Parent" gives them: a walk through the index would read them one
  // system call each. A record becomes a node only when the walk takes it, so no node is made,
  // moved and reordered for nothing.
  // Reserved for the records the file can hold, never for its header's count alone, which a
  // damaged header sets to billions: each record covers at least the fields read here.
  std::size_t width = 1;
  for (const StoredField* f : {&stored_.parent, &stored_.child, &stored_.cargo, &stored_.image, &stored_.overlay,
                               &stored_.state, &stored_.style, &stored_.title})
    width = std::max<std::size_t>(width, std::size_t(f->offset) + f->length);
  const std::size_t held = std::size_t(sys::fileStatus(sys::resolvePath(FILESPEC().FULLPATH())).size / width);
  const std::size_t count = std::min<std::size_t>(LASTREC(), held);
  records.reserve(count, count * 32);
  const bool bulk = RECORDSCAN([&](uint32_t recno, std::string_view record) {
    if (record.empty() || record[0] == '*') return;
    auto field = [&](const StoredField& f) {
      return f.length && f.offset + f.length <= record.size() ? record.substr(f.offset, f.length) : std::string_view();
    };
    records.add(recno, field(stored_.parent), field(stored_.child), text::trimmedRight(field(stored_.cargo)),
                text::trimmed(field(stored_.title)), storedNumber(field(stored_.image)),
                storedNumber(field(stored_.overlay)), storedNumber(field(stored_.state)),
                storedNumber(field(stored_.style)));
  });
  if (!bulk) {
    records.clear();
    for (bool more = GOTOP(); more && !EOF(); more = SKIP()) {
      if (DELETED()) continue;
      records.add(ITEMREAD());
    }
  }
  records.sortByParent();
}

TreeBranch TREEVIEWSERVER::READTREE(const std::string& code) {
  TreeBranch out;
  out.focus = readTree(
      code,
      [&](std::size_t count) {
        out.nodes.reserve(count);
        out.parent.reserve(count);
      },
      [&](const TreeRecords& records, std::size_t at, int32_t parentIndex) { out.add(records.node(at), parentIndex); },
      [](TreeRecords&&) {});
  return out;
}

TreeRead TREEVIEWSERVER::READTREEKEPT(const std::string& code) {
  TreeRead out;
  out.focus = readTree(
      code, [&](std::size_t count) { out.reserve(count); },
      [&](const TreeRecords&, std::size_t at, int32_t parentIndex) { out.add(at, parentIndex); },
      [&](TreeRecords&& records) { out.close(std::move(records)); });
  return out;
}

template <typename Reserve, typename Hand, typename Done>
int32_t TREEVIEWSERVER::readTree(const std::string& code, Reserve reserve, Hand hand, Done done) {
  int32_t focus = -1;
  TreeRecords records;
  if (!USED()) {
    done(std::move(records));
    return focus;
  }
  const std::string top = text::fitted(code, tree::CODE_WIDTH);

  // The whole tree is read in one pass in "Parent" order, which makes each parent's children
  // one run of its records, found by a binary search; a branch is read run by run, one seek per
  // node that may have children, each run kept after the ones before.
  const bool whole = top == tree::ROOT_PARENT;
  if (whole) readWhole(records);
  // The children of a code, given packed and as text: the whole tree needs only the first.
  auto childrenOf = [&](uint64_t parent, std::string_view text) -> std::pair<std::size_t, std::size_t> {
    if (whole) return records.childrenOf(parent);
    const std::size_t first = records.size();
    for (const TreeNode& child : childrenBySeek(std::string(text))) records.add(child);
    return {first, records.size()};
  };

  // An explicit stack instead of recursion: a long parent chain cannot exhaust the stack. A node
  // whose CHILD was read already is not read again, so a node that is its own ancestor ends.
  if (whole) reserve(records.size());
  // The whole tree marks its codes in a table sized once for every code it holds; a branch,
  // read as it goes, keeps a set.
  std::unordered_set<uint64_t> read;
  std::optional<CodeMarks> marks;
  if (whole) marks.emplace(records.size() + 1);
  auto firstRead = [&](uint64_t code) { return marks ? marks->mark(code) : read.insert(code).second; };
  const uint64_t topCode = TreeRecords::packed(top);
  firstRead(topCode);
  struct Frame {
    std::size_t next, end;
    int32_t parentIndex;
  };
  std::vector<Frame> stack;
  int32_t count = 0;
  const auto [first, last] = childrenOf(topCode, top);
  stack.push_back({first, last, -1});
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next == frame.end) {
      stack.pop_back();
      continue;
    }
    const std::size_t at = frame.next++;
    const int32_t parentIndex = frame.parentIndex;
    if (!firstRead(records.place(at).child)) {
      skipped(records.node(at));
      continue;
    }
    const int32_t index = count++;
    if (!INITITEMFOCUS.empty() && records.key(at) == INITITEMFOCUS) focus = index;
    hand(records, at, parentIndex);
    if (!records.leaf(at)) {
      // May move the records and the stack.
      const auto [begin, end] =
          childrenOf(records.place(at).child, records.key(at).substr(records.place(at).parentLength));
      if (begin != end) stack.push_back({begin, end, index});
    }
  }
  done(std::move(records));
  return focus;
}

TreeBranch TREEVIEWSERVER::READBRANCH(const std::string& parent, const std::string& child) {
  TreeBranch out;
  if (!ITEMEXISTS(parent, child)) return out;
  TreeNode node = ITEMREAD();
  const bool leaf = !node.cargo.empty();
  if (!INITITEMFOCUS.empty() && node.parent + node.child == INITITEMFOCUS) out.focus = 0;
  const std::string code = node.child;
  out.add(std::move(node), -1);
  if (leaf) return out;
  TreeBranch below = READTREE(code);
  // READTREE skips a descendant carrying the branch's own code, as one read already.
  for (std::size_t i = 0; i < below.size(); ++i) {
    const int32_t p = below.parent[i];
    out.add(std::move(below.nodes[i]), p < 0 ? 0 : p + 1);
  }
  if (below.focus >= 0) out.focus = below.focus + 1;
  return out;
}

void TREEVIEWSERVER::ITEMREADRECURSIVE(const std::string& code) {
  const TreeBranch read = READTREE(code);
  if (TREEOWNER) {
    for (std::size_t i = 0; i < read.size(); ++i) {
      const int32_t p = read.parent[i];
      TREEOWNER->ADDITEM(p < 0 ? code : read.nodes[static_cast<std::size_t>(p)].name(), read.nodes[i]);
      if (static_cast<int32_t>(i) == read.focus) TREEOWNER->BRANCH_FOCUS(read.nodes[i]);
    }
  }
  GOTOP();
}

// ---------------------------------------------------------------- writing

template <typename Fill>
bool TREEVIEWSERVER::writeNode(const std::string& parent, const std::string& childCargo, Fill fill) {
  if (!USED() || parent.empty() || childCargo.empty()) return false;
  const std::string child = childCargo.substr(0, tree::CODE_WIDTH);
  const std::string cargo = childCargo.size() > tree::CODE_WIDTH ? childCargo.substr(tree::CODE_WIDTH) : "";
  if (!tree::isChild(child)) return false;
  bool held = false;
  const bool fresh = !ITEMEXISTS(parent, child);
  if (fresh) {
    // A reused or appended record comes locked for its writer.
    if (!APPENDFROMDELETED()) return false;
  } else if (!lockOnce(recnoKey(RECNO()), ACTIVITY, held)) {
    return false;
  }
  const std::string lockKey = recnoKey(RECNO());
  bool ok = true;
  if (fresh) ok = FIELDPUT(posParent_, text::fitted(parent, tree::CODE_WIDTH)) && FIELDPUT(posChild_, child);
  ok = ok && (posCargo_ == 0 || FIELDPUT(posCargo_, cargo)) && fill();
  ok = COMMIT() && ok;
  if (!held) NETUNLOCK(lockKey);
  return ok;
}

template <typename Change>
bool TREEVIEWSERVER::changeNode(const std::string& parent, const std::string& child, Change change) {
  if (!ITEMEXISTS(parent, child)) return false;
  const std::string lockKey = recnoKey(RECNO());
  bool held = false;
  if (!lockOnce(lockKey, ACTIVITY, held)) return false;
  bool ok = change();
  ok = COMMIT() && ok;
  if (!held) NETUNLOCK(lockKey);
  return ok;
}

bool TREEVIEWSERVER::ITEMWRITETEXT(const std::string& parent, const std::string& childCargo, const std::string& title,
                                   uint16_t image, bool bold) {
  return writeNode(parent, childCargo, [&] {
    bool ok = FIELDPUT(posTitle_, title.substr(0, tree::TITLE_WIDTH));
    if (image > 0) ok = FIELDPUT(posImage_, static_cast<double>(image)) && ok;
    const uint16_t style = number(FIELDGET(posStyle_));
    const int updated = bold ? (style | tree::STYLE_BOLD) : (style & ~tree::STYLE_BOLD);
    return FIELDPUT(posStyle_, static_cast<double>(updated)) && ok;
  });
}

bool TREEVIEWSERVER::ITEMWRITETVI(const std::string& parent, const std::string& childCargo, const TreeNode& node) {
  return writeNode(parent, childCargo, [&] {
    return FIELDPUT(posTitle_, text::trimLeft(node.title).substr(0, tree::TITLE_WIDTH)) &&
           FIELDPUT(posImage_, static_cast<double>(node.image)) &&
           FIELDPUT(posState_, static_cast<double>(node.state)) &&
           FIELDPUT(posOverlay_, static_cast<double>(node.overlay)) &&
           FIELDPUT(posStyle_, static_cast<double>(node.style));
  });
}

bool TREEVIEWSERVER::ITEMRENAME(const std::string& parent, const std::string& child, const std::string& title) {
  return changeNode(parent, child, [&] { return FIELDPUT(posTitle_, title.substr(0, tree::TITLE_WIDTH)); });
}

bool TREEVIEWSERVER::ITEMDELETE(const std::string& parent, const std::string& child) {
  return ITEMEXISTS(parent, child) && DELETEMSGLOCK(ACTIVITY);
}

std::vector<std::size_t> TREEVIEWSERVER::BRANCHDELETE(const TreeBranch& branch) {
  std::vector<std::size_t> deleted;
  if (branch.empty() || !USED()) return deleted;
  bool held = false;
  if (!lockOnce("FILE", ACTIVITY, held)) return deleted;
  std::vector<bool> gone(branch.size(), false);
  for (std::size_t i = 0; i < branch.size(); ++i) {
    const int32_t p = branch.parent[i];
    // A child of a node that stayed stays too.
    if (p >= 0 && !gone[static_cast<std::size_t>(p)]) continue;
    const TreeNode& node = branch.nodes[i];
    if (!ITEMEXISTS(node.parent, node.child)) continue;
    if (!DELETE()) {
      APP->ERRBOX("System could not Delete Record# " + std::to_string(RECNO()) + ", Server: " + NAME());
      continue;
    }
    gone[i] = true;
    deleted.push_back(i);
  }
  COMMIT();
  if (!held) NETUNLOCK("FILE");
  GOTOP();
  return deleted;
}

bool TREEVIEWSERVER::ITEMADOPT(const std::string& parent, const std::string& child, const std::string& newParent) {
  if (newParent.empty()) return false;
  return changeNode(parent, child, [&] { return FIELDPUT(posParent_, text::fitted(newParent, tree::CODE_WIDTH)); });
}

bool TREEVIEWSERVER::SWITCHABLE(const TreeNode& item, const TreeNode& sibling) {
  return !item.child.empty() && item.parent == sibling.parent && item.child != sibling.child &&
         item.level() == sibling.level();
}

bool TREEVIEWSERVER::SWITCH(const TreeNode& item, const TreeNode& sibling) {
  if (!USED() || !SWITCHABLE(item, sibling)) return false;
  bool held = false;
  if (!lockOnce("FILE", ACTIVITY, held)) return false;
  bool ok = false;
  if (ITEMEXISTS(item.parent, item.child)) {
    const uint32_t recordA = RECNO();
    const std::string codeA = xbase::textOf(FIELDGET(posChild_));
    if (ITEMEXISTS(sibling.parent, sibling.child)) {
      const uint32_t recordB = RECNO();
      const std::string codeB = xbase::textOf(FIELDGET(posChild_));
      // Both families are listed before any key changes, so each keeps its own node.
      auto familyOf = [&](const std::string& code) {
        std::vector<uint32_t> records;
        for (const TreeNode& child : childrenBySeek(code)) records.push_back(child.recno);
        return records;
      };
      const std::vector<uint32_t> childrenA = familyOf(codeA);
      const std::vector<uint32_t> childrenB = familyOf(codeB);
      ok = GOTO(recordB) && FIELDPUT(posChild_, codeA);
      ok = ok && GOTO(recordA) && FIELDPUT(posChild_, codeB);
      for (uint32_t r : childrenB) ok = ok && GOTO(r) && FIELDPUT(posParent_, codeA);
      for (uint32_t r : childrenA) ok = ok && GOTO(r) && FIELDPUT(posParent_, codeB);
      ok = COMMIT() && ok;
    }
  }
  if (!held) NETUNLOCK("FILE");
  return ok;
}

bool TREEVIEWSERVER::STYLEUPDATE(bool set, int bit) {
  if (!USED() || EOF()) return false;
  const std::string lockKey = recnoKey(RECNO());
  bool held = false;
  if (!lockOnce(lockKey, ACTIVITY, held)) return false;
  const uint16_t style = number(FIELDGET(posStyle_));
  const int updated = set ? (style | bit) : (style & ~bit);
  bool ok = FIELDPUT(posStyle_, static_cast<double>(updated));
  ok = COMMIT() && ok && number(FIELDGET(posStyle_)) == updated;
  if (!held) NETUNLOCK(lockKey);
  return ok;
}

bool TREEVIEWSERVER::UPDATEBOLD(const TreeNode& node) {
  return ITEMEXISTS(node.parent, node.child) && STYLEUPDATE(node.bold(), tree::STYLE_BOLD);
}

bool TREEVIEWSERVER::UPDATEDISABLED(const TreeNode& node) {
  return ITEMEXISTS(node.parent, node.child) && STYLEUPDATE(node.disabled(), tree::STYLE_DISABLED);
}

bool TREEVIEWSERVER::UPDATEEXPANDED(const TreeNode& node) {
  return ITEMEXISTS(node.parent, node.child) && STYLEUPDATE(node.expanded(), tree::STYLE_EXPANDED);
}

bool TREEVIEWSERVER::UPDATESTATE(const TreeNode& node) {
  return changeNode(node.parent, node.child, [&] { return FIELDPUT(posState_, static_cast<double>(node.state)); });
}

bool TREEVIEWSERVER::SEEDDEFAULTS(const std::vector<TreeDefault>& defaults, char top) {
  if (!USED() || !GOTOP() || !EOF()) return false;
  bool ok = true;
  for (const TreeDefault& entry : defaults)
    ok = ITEMWRITETEXT(tree::ROOT_PARENT, std::string(1, top) + entry.name, entry.title, entry.image, true) && ok;
  return ok;
}

std::size_t TREEVIEWSERVER::appendNodes(const std::vector<TreeNode>& nodes) {
  if (!USED() || nodes.empty()) return 0;
  for (const TreeNode& node : nodes)
    if (!tree::isChild(node.child) || node.parent.empty()) return 0;
  if (!BATCHBEGIN()) return 0;
  std::size_t written = 0;
  for (const TreeNode& node : nodes) {
    const bool ok = APPEND() && FIELDPUT(posParent_, text::fitted(node.parent, tree::CODE_WIDTH)) &&
                    FIELDPUT(posChild_, node.child) && (posCargo_ == 0 || FIELDPUT(posCargo_, node.cargo)) &&
                    FIELDPUT(posTitle_, text::trimLeft(node.title).substr(0, tree::TITLE_WIDTH)) &&
                    FIELDPUT(posImage_, static_cast<double>(node.image)) &&
                    FIELDPUT(posState_, static_cast<double>(node.state)) &&
                    FIELDPUT(posOverlay_, static_cast<double>(node.overlay)) &&
                    FIELDPUT(posStyle_, static_cast<double>(node.style));
    if (!ok) {
      APP->ERRLOGWRITE(NAME() + ": a node could not be added: " + LASTERROR());
      // A record appended but not filled would stand in the tree blank: it goes again.
      if (!EOF() && RECNO() > 0) DELETE();
      break;
    }
    ++written;
  }
  if (!BATCHEND()) return 0;
  return written;
}

TreeAppend TREEVIEWSERVER::APPENDBRANCH(TreeBranch branch, const std::string& topParent) {
  TreeAppend made;
  if (branch.empty() || topParent.empty()) return made;
  std::string levels;
  levels.reserve(branch.size());
  for (const TreeNode& node : branch.nodes) levels += node.level();
  const std::vector<std::string> codes = tree::newChildren(levels, this);
  if (codes.size() != branch.size()) {
    made.noCodes = true;
    return made;
  }
  for (std::size_t i = 0; i < branch.size(); ++i) {
    TreeNode& node = branch.nodes[i];
    const int32_t p = branch.parent[i];
    node.parent = p < 0 ? topParent : branch.nodes[static_cast<std::size_t>(p)].child;
    node.child = codes[i];
    node.recno = 0;
  }
  const std::size_t written = appendNodes(branch.nodes);
  made.ok = written == branch.size();
  branch.nodes.resize(written);
  branch.parent.resize(written);
  if (branch.focus >= static_cast<int32_t>(written)) branch.focus = -1;
  made.nodes = std::move(branch);
  return made;
}

}  // namespace data
