// The tree's items: the slots they live in, their children made when first asked for, what
// they show and the item that takes a deleted one's place.
#include <algorithm>
#include <mutex>
#include <vector>

#include <QBrush>

#include "browse/keltreeview.h"
#include "platform/gui/text_boundary.h"
#include "platform/runtime/scratch_memory.h"

namespace {

// The slots tree items live in: blocks of many, a slot given back kept for the next item. A
// larger object (a class derived from TreeItem) has an allocation of its own. A block is a
// piece of scratch memory on huge pages: on a virtual machine the first touch of every small
// page of fresh memory cost more than building the item in it. The blocks stay when the last
// item goes: a tree opened again or fully expanded builds its items in memory already touched,
// for the price of the largest tree's blocks held meanwhile.
class TreeItemSlots {
 public:
  void* take(std::size_t size) {
    if (size != sizeof(TreeItem)) return ::operator new(size);
    const std::lock_guard<std::mutex> lock(mutex_);
    if (free_) {
      Slot* slot = free_;
      free_ = slot->next;
      return slot;
    }
    if (fresh_ == end_) grow(kBlockBytes);
    return fresh_++;
  }
  void give(void* item, std::size_t size) noexcept {
    if (size != sizeof(TreeItem)) {
      ::operator delete(item);
      return;
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    auto* slot = static_cast<Slot*>(item);
    slot->next = free_;
    free_ = slot;
  }

 private:
  static constexpr std::size_t kBlockBytes = std::size_t(2) << 20;
  union Slot {
    Slot* next;
    alignas(TreeItem) unsigned char bytes[sizeof(TreeItem)];
  };
  // A new block's slots are handed out in order, each touched first by the item made in it: a
  // list threaded through every slot beforehand touched the whole block twice.
  void grow(std::size_t bytes) {
    // What is left of the current block is kept with the slots given back.
    for (; fresh_ != end_; ++fresh_) {
      fresh_->next = free_;
      free_ = fresh_;
    }
    runtime::ScratchMemory block;
    fresh_ = reinterpret_cast<Slot*>(block.reserve(std::max(bytes, kBlockBytes)));
    end_ = fresh_ + block.capacity() / sizeof(Slot);
    blocks_.push_back(std::move(block));
  }
  std::mutex mutex_;
  std::vector<runtime::ScratchMemory> blocks_;
  Slot* free_ = nullptr;   // slots given back
  Slot* fresh_ = nullptr;  // the current block's slots never used, up to end_
  Slot* end_ = nullptr;
};

// Never destroyed: an item may outlive the program's static objects.
TreeItemSlots& treeItemSlots() {
  static auto* itemSlots = new TreeItemSlots;
  return *itemSlots;
}

}  // namespace

void* TreeItem::operator new(std::size_t size) { return treeItemSlots().take(size); }

void TreeItem::operator delete(void* item, std::size_t size) noexcept { treeItemSlots().give(item, size); }

int TreeItem::childItemCount() const {
  if (unmade)
    if (auto* tree = qobject_cast<KELTREEVIEW*>(treeWidget())) tree->makeChildren(const_cast<TreeItem*>(this));
  return QTreeWidgetItem::childCount();
}

TreeItem* TreeItem::childItem(int i) const {
  childItemCount();
  return static_cast<TreeItem*>(QTreeWidgetItem::child(i));
}

std::unique_ptr<PARAMSPRINT> TreeViewHost::PRINTPARAMSGET() { return nullptr; }

QVariant TreeItem::data(int column, int role) const {
  QVariant own = QTreeWidgetItem::data(column, role);
  if (own.isValid() || column != 0) return own;
  auto* tree = qobject_cast<KELTREEVIEW*>(treeWidget());
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return gui::toQt(node.title);
    case Qt::DecorationRole: return tree ? QVariant(tree->iconOf(node.image)) : own;
    case Qt::FontRole: return tree && node.bold() ? QVariant(tree->boldFont()) : own;
    case Qt::ForegroundRole: return node.disabled() ? QVariant(QBrush(Qt::gray)) : own;
    default: return own;
  }
}

TreeItem* TreeItem::NEXTGET() const {
  TreeItem* up = parentItem();
  if (!up) return nullptr;
  const int at = up->indexOfChild(const_cast<TreeItem*>(this));
  if (at > 0) return up->childItem(at - 1);
  if (at + 1 < up->childItemCount()) return up->childItem(at + 1);
  return up;
}
