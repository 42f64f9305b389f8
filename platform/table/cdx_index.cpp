// The compound .CDX: reading and writing its pages, the B-tree of every tag, and the update
// protocol between handles. The byte layout is described in docs/xbase-format.md.
#include "platform/table/cdx_index.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <map>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "platform/table/byte_order.h"
#include "platform/table/cdx_page.h"
#include "platform/table/file_handle.h"
#include "platform/table/key_expression.h"
#include "platform/table/table_error.h"
#include "platform/runtime/text_basics.h"

namespace xbase {

int compareEntry(std::string_view keyA, uint32_t recA, std::string_view keyB, uint32_t recB) {
  size_t n = std::min(keyA.size(), keyB.size());
  int c = n ? std::memcmp(keyA.data(), keyB.data(), n) : 0;
  if (c != 0) return c < 0 ? -1 : 1;
  if (keyA.size() != keyB.size()) return keyA.size() < keyB.size() ? -1 : 1;
  if (recA != recB) return recA < recB ? -1 : 1;
  return 0;
}

namespace {

using namespace cdx;

// Where the update protocol lives in the compound header.
constexpr uint64_t kUpdateLockOffset = 0x7FFFFFFE;
constexpr uint32_t kCounterOffset = 8;
constexpr uint32_t kMarkOffset = 0x100;
constexpr uint32_t kMarkSet = 1;
// Decoded pages kept between operations; beyond this the clean ones are dropped.
constexpr size_t kMaxCachedNodes = 40000;

constexpr uint8_t kOptUnique = 0x01;
constexpr uint8_t kOptFor = 0x08;
constexpr uint8_t kOptCompact = 0x20;
constexpr uint8_t kOptCompound = 0x40;
constexpr uint8_t kOptTagList = 0x80;

std::string baseName(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The fields of the table that owns a structural index, read from the .DBF of the same base
// name beside it. The index itself does not record whether a tag's keys are characters or
// numbers, and the compressed leaves depend on it (trailing blanks or trailing zeros).
FieldList fieldsOfTableBeside(const std::string& cdxPath) {
  FieldList fields;
  try {
    auto dot = cdxPath.find_last_of('.');
    auto slash = cdxPath.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return fields;
    std::string dbf = findFileNoCase(cdxPath.substr(0, dot) + ".dbf");
    if (dbf.empty()) return fields;
    FileHandle f = FileHandle::open(dbf, FileHandle::Mode::ReadOnly);
    uint8_t head[32];
    if (f.readSome(0, head, 32) != 32) return fields;
    size_t headerLength = getLE16(head + 8);
    std::string buf(std::min<size_t>(headerLength, 32 + 32 * 1024), '\0');
    size_t got = f.readSome(0, buf.data(), buf.size());
    uint16_t offset = 1;
    for (size_t p = 32; p + 32 <= got && uint8_t(buf[p]) != 0x0D; p += 32) {
      FieldInfo fi;
      fi.name = text::upper(std::string(buf.data() + p, strnlen(buf.data() + p, 11)));
      fi.type = buf[p + 11];
      fi.length = uint8_t(buf[p + 16]);
      fi.decimals = uint8_t(buf[p + 17]);
      fi.offset = offset;
      offset = uint16_t(offset + fi.length);
      fields.push_back(fi);
    }
  } catch (const TableError&) {
    fields.clear();
  }
  return fields;
}

// A key type for a tag when the table's fields are not at hand: DELETED() alone is logical,
// everything else is taken as character.
char guessKeyType(const std::string& expression) {
  std::string s;
  for (char c : expression) {
    if (c != ' ' && c != '\t') s += c;
  }
  s = text::upper(s);
  return (s == "DELETED()" || s == "DELE()" || s == "DELET()" || s == "DELETE()") ? 'L' : 'C';
}

// Thrown for a page or header that breaks the format. Readers retry once after taking the
// update lock, because a page read while another process writes can look broken.
class DamageError : public TableError {
 public:
  using TableError::TableError;
};

// A position to search for: a key (possibly shorter or longer than the tag's keys) and a
// record number. Answers < 0 when the probe sorts before the entry.
struct Probe {
  const uint8_t* key;
  size_t length;
  uint32_t recno;

  int compare(const uint8_t* entryKey, uint32_t entryRec, size_t keyLength) const {
    size_t n = std::min(length, keyLength);
    int c = n ? std::memcmp(key, entryKey, n) : 0;
    if (c != 0) return c;
    if (length != keyLength) return length < keyLength ? -1 : 1;
    if (recno != entryRec) return recno < entryRec ? -1 : 1;
    return 0;
  }
};

class Index;

class Tag final : public CdxTag {
 public:
  Tag(Index& index, uint32_t headerOffset) : ix_(index), header_(headerOffset) {}

  const TagInfo& info() const override { return info_; }
  void insert(std::string_view key, uint32_t recno) override;
  bool remove(std::string_view key, uint32_t recno) override;
  bool first(KeyEntry& out) override;
  bool last(KeyEntry& out) override;
  bool seek(std::string_view key, uint32_t recno, KeyEntry& out) override;
  bool seekLast(std::string_view key, uint32_t recno, KeyEntry& out) override;
  bool next(const KeyEntry& from, KeyEntry& out) override;
  bool prev(const KeyEntry& from, KeyEntry& out) override;
  uint64_t keyCount() override;
  void forEach(const std::function<bool(const KeyEntry&)>& visit) override;
  void rebuild(const std::vector<KeyEntry>& sorted) override;

  // For the index.
  void define(const TagInfo& info, uint32_t root) {
    info_ = info;
    root_ = root;
    layout_ = KeyLayout{info.keyLength, uint8_t(info.keyType == 'C' ? ' ' : 0)};
    cursor_ = nullptr;
  }
  uint32_t headerOffset() const { return header_; }
  uint32_t root() const { return root_; }
  bool rootDirty() const { return rootDirty_; }
  void rootWritten() { rootDirty_ = false; }
  const KeyLayout& layout() const { return layout_; }
  // Every page of the tree, each once.
  void collectPages(std::vector<uint32_t>& out);
  // Frees every page and leaves one empty root leaf.
  void clear();
  // The entries in order, for the tag list.
  void entries(std::vector<KeyEntry>& out);

 private:
  struct Step {
    Node* node;
    int index;
  };

  Node& load(uint32_t offset);
  Node& loadSibling(uint32_t offset, const Node& from);
  // Walks from the root to the leaf for `probe`, remembering the interior steps in path_.
  // Answers the leaf and the position of the first entry >= probe (> probe when `after`).
  Node& descend(const Probe& probe, bool after, int& pos);
  bool seekFirstAtOrAfter(const Probe& probe, Node*& leaf, int& pos);
  bool seekLastAtOrBefore(const Probe& probe, Node*& leaf, int& pos);
  bool forward(Node*& leaf, int& pos);
  int compareNodes(const Node& a, size_t i, const Node& b, size_t j) const;
  bool backward(Node*& leaf, int& pos);
  bool answer(Node* leaf, int pos, KeyEntry& out);
  bool cursorAt(const KeyEntry& at) const;
  bool locate(const KeyEntry& at, Node*& leaf, int& pos);

  void insertAt(Node& leaf, int pos, const uint8_t* key, uint32_t recno);
  void splitLeaf(Node& leaf, int insertedAt);
  void splitInterior(int depth, int insertedAt);
  void addToParent(int depth, Node& left);
  void newRoot(Node& left, Node& right);
  void propagateMax(int depth, const Node& child);
  void removeFromParent(int depth);
  void unlinkAndFree(Node& node);
  void collapseRoot();
  void buildFrom(const std::vector<KeyEntry>& sorted);
  void checkKey(std::string_view key) const;

  Index& ix_;
  uint32_t header_;
  TagInfo info_;
  uint32_t root_ = 0;
  bool rootDirty_ = false;
  KeyLayout layout_;
  std::array<Step, kMaxDepth> path_{};
  int depth_ = 0;
  // The last leaf visited and the position in it, valid while the index generation holds.
  Node* cursor_ = nullptr;
  int cursorPos_ = 0;
  uint64_t cursorGen_ = 0;
  uint64_t countGen_ = ~uint64_t(0);
  uint64_t count_ = 0;
  std::vector<uint32_t> scratchPages_;

  friend class Index;
};

class Index final : public CdxIndex {
 public:
  Index(FileHandle file, bool readOnly)
      : file_(std::move(file)), readOnly_(readOnly), name_(baseName(file_.path())),
        tagList_(*this, 0) {}

  const std::string& path() const override { return file_.path(); }
  int tagCount() const override { return int(tags_.size()); }
  CdxTag& tag(int i) override {
    if (i < 0 || i >= int(tags_.size())) throw TableError(name_ + ": there is no tag number " + std::to_string(i + 1));
    return *tags_[size_t(i)];
  }
  CdxTag* findTag(std::string_view name) override;
  CdxTag& addTag(const TagInfo& info) override;
  void zap() override;
  bool lockForUpdate(bool wait) override;
  void unlockAfterUpdate() override;
  bool refreshIfChanged() override;
  bool interruptedUpdateFound() const override { return interrupted_; }
  void clearInterrupted() override {
    interrupted_ = false;
    freeListDropped_ = false;
  }
  void sync() override { file_.sync(); }

  // Reads the header and the tag list; used at open and whenever another handle changed the file.
  void reload();
  void checkMarkAtOpen();
  static void writeEmptyFile(FileHandle& file);

  // For the tags.
  Node& node(uint32_t offset, const KeyLayout& layout);
  Node& newNode(const KeyLayout& layout, bool leaf);
  void freePage(uint32_t offset);
  void checkPointer(uint32_t offset, const char* what) const {
    if (offset % kPageSize != 0 || offset < kHeaderSize || uint64_t(offset) + kPageSize > fileEnd_)
      damage(what + std::string(" points to offset ") + std::to_string(offset) + ", which is not a page of the file");
  }
  [[noreturn]] void damage(const std::string& what) const { throw DamageError(name_ + ": " + what); }
  uint64_t generation() const { return gen_; }
  void changed() {
    ++gen_;
    changed_ = true;
  }
  uint64_t pageCount() const { return fileEnd_ / kPageSize; }
  // After an interrupted update, old pages may belong to two trees at once or sit on the free
  // list while in use: rebuilding then abandons them (and the free list) instead of freeing.
  bool distrustOldPages() {
    if (!interrupted_) return false;
    if (!freeListDropped_) {
      freeHead_ = 0;
      freeListDropped_ = true;
      changed();
    }
    return true;
  }
  void requireUpdate() const {
    if (!updating_) throw TableError(name_ + ": changed without holding its update lock");
  }
  const std::string& name() const { return name_; }

  template <class F>
  auto reading(F&& f) -> decltype(f());
  template <class F>
  auto writing(F&& f) -> decltype(f());

 private:
  void readPage(uint32_t offset, uint8_t* page) const;
  uint32_t allocPage();
  uint32_t allocHeader();
  void dropCaches();
  void flush();
  void writeTagHeader(uint32_t offset, const TagInfo& info, uint32_t root);
  TagInfo readTagHeader(uint32_t offset, const std::string& name, uint32_t& root);
  void trimCache();
  bool waitForWriters();

  FileHandle file_;
  bool readOnly_;
  std::string name_;
  FieldList fields_;
  bool fieldsRead_ = false;
  Tag tagList_;
  std::vector<std::unique_ptr<Tag>> owned_;  // never shrinks: handed-out references stay valid
  std::vector<Tag*> tags_;                   // in creation order
  std::unordered_map<uint32_t, std::unique_ptr<Node>> nodes_;
  std::map<uint32_t, Page> pending_;  // page images to write at the end of the update
  std::vector<uint32_t> touched_;      // pages reached during the update (may repeat)
  std::array<uint8_t, kMarkOffset + 4> head_{};  // header bytes as read when the update began
  uint32_t freeHead_ = 0;
  uint32_t counter_ = 0;
  uint64_t fileEnd_ = 0;
  uint64_t gen_ = 1;
  int updateDepth_ = 0;
  bool updating_ = false;
  bool changed_ = false;
  bool poisoned_ = false;
  bool damaged_ = false;
  bool interrupted_ = false;
  bool freeListDropped_ = false;

  friend class Tag;
};

// ------------------------------------------------------------------------------------------
// Index: pages, cache and protocol

template <class F>
auto Index::reading(F&& f) -> decltype(f()) {
  trimCache();
  try {
    return f();
  } catch (const DamageError&) {
    if (updating_) {
      poisoned_ = true;
      damaged_ = true;
      throw;
    }
  }
  // Another process may have been writing while we read: look again once it is done.
  bool locked = waitForWriters();
  struct Release {
    FileHandle& f;
    bool locked;
    ~Release() {
      if (locked) f.unlock(kUpdateLockOffset, 1);
    }
  } release{file_, locked};
  try {
    reload();
    return f();
  } catch (const DamageError&) {
    damaged_ = true;
    throw;
  }
}

template <class F>
auto Index::writing(F&& f) -> decltype(f()) {
  requireUpdate();
  try {
    return f();
  } catch (const DamageError&) {
    poisoned_ = true;
    damaged_ = true;
    throw;
  } catch (...) {
    // The decoded pages may be half changed: none of them may reach the file.
    poisoned_ = true;
    throw;
  }
}

// A shared hold on the update lock, so that no writer is half-way. The wait is bounded: the
// writer may be another handle of this very thread, which cannot finish while we wait.
bool Index::waitForWriters() {
  for (int i = 0; i < 200; ++i) {
    if (file_.lock(kUpdateLockOffset, 1, false, false)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

void Index::trimCache() {
  if (updating_ || nodes_.size() <= kMaxCachedNodes) return;
  dropCaches();
}

void Index::dropCaches() {
  nodes_.clear();
  pending_.clear();
  touched_.clear();
  ++gen_;
}

void Index::readPage(uint32_t offset, uint8_t* page) const {
  auto it = pending_.find(offset);
  if (it != pending_.end()) {
    std::memcpy(page, it->second.data(), kPageSize);
    return;
  }
  if (file_.readSome(offset, page, kPageSize) != kPageSize)
    damage("the page at offset " + std::to_string(offset) + " lies beyond the end of the file");
}

Node& Index::node(uint32_t offset, const KeyLayout& layout) {
  auto it = nodes_.find(offset);
  if (it != nodes_.end()) {
    if (it->second->layout.keyLength != layout.keyLength)
      damage("the page at offset " + std::to_string(offset) + " is shared by two tags");
    // Every page an update changes is reached through here or newNode, so the pages to write
    // at its end are among these, not the whole cache.
    if (updating_) touched_.push_back(offset);
    return *it->second;
  }
  Page page;
  readPage(offset, page.data());
  auto n = std::make_unique<Node>();
  std::string error;
  if (!decodeNode(page.data(), offset, layout, fileEnd_, *n, error)) damage(error);
  Node& ref = *n;
  nodes_.emplace(offset, std::move(n));
  if (updating_) touched_.push_back(offset);
  return ref;
}

Node& Index::newNode(const KeyLayout& layout, bool leaf) {
  uint32_t offset = allocPage();
  auto n = std::make_unique<Node>();
  n->offset = offset;
  n->layout = layout;
  n->attr = leaf ? kAttrLeaf : 0;
  n->dirty = true;
  Node& ref = *n;
  nodes_[offset] = std::move(n);
  touched_.push_back(offset);
  pending_.erase(offset);
  changed();
  return ref;
}

uint32_t Index::allocPage() {
  if (freeHead_ != 0 && freeHead_ != kNone) {
    uint32_t offset = freeHead_;
    checkPointer(offset, "the free-page list");
    if (nodes_.count(offset)) damage("the free-page list holds the page at offset " + std::to_string(offset) + ", which is in use");
    Page page;
    readPage(offset, page.data());
    uint32_t next = getLE32(page.data());
    if (next != 0 && next != kNone) {
      if (next == offset) damage("the free-page list loops at offset " + std::to_string(offset));
      checkPointer(next, "the free-page list");
    }
    freeHead_ = next;
    changed();
    return offset;
  }
  uint32_t offset = uint32_t(fileEnd_);
  if (fileEnd_ + kPageSize > 0xFFFFFE00u) throw TableError(name_ + ": the index file is full (4 GB)");
  fileEnd_ += kPageSize;
  changed();
  return offset;
}

// Tag headers take two adjacent pages, so they always come from the end of the file.
uint32_t Index::allocHeader() {
  if (fileEnd_ + kHeaderSize > 0xFFFFFE00u) throw TableError(name_ + ": the index file is full (4 GB)");
  uint32_t offset = uint32_t(fileEnd_);
  fileEnd_ += kHeaderSize;
  changed();
  return offset;
}

void Index::freePage(uint32_t offset) {
  nodes_.erase(offset);
  Page page{};
  putLE32(page.data(), freeHead_ == kNone ? 0 : freeHead_);
  pending_[offset] = page;
  freeHead_ = offset;
  changed();
}

void Index::writeEmptyFile(FileHandle& file) {
  std::array<uint8_t, kHeaderSize + kPageSize> bytes{};
  putLE32(bytes.data(), kHeaderSize);                  // root of the tag list
  putLE16(bytes.data() + 12, kTagNameLength);
  bytes[14] = kOptTagList | kOptCompound | kOptCompact;
  bytes[15] = 1;
  putLE16(bytes.data() + 504, 1);  // FOR expression: one NUL after the key expression
  putLE16(bytes.data() + 506, 1);
  putLE16(bytes.data() + 508, 0);  // key expression: one NUL
  putLE16(bytes.data() + 510, 1);
  Node root;
  root.offset = kHeaderSize;
  root.layout = KeyLayout{kTagNameLength, ' '};
  root.attr = kAttrRoot | kAttrLeaf;
  encodeNode(root, bytes.data() + kHeaderSize);
  file.write(0, bytes.data(), bytes.size());
}

void Index::writeTagHeader(uint32_t offset, const TagInfo& info, uint32_t root) {
  Page a{}, b{};
  putLE32(a.data(), root);
  putLE16(a.data() + 12, info.keyLength);
  a[14] = uint8_t(kOptCompound | kOptCompact | (info.unique ? kOptUnique : 0) |
                  (info.forExpression.empty() ? 0 : kOptFor));
  a[15] = 1;
  uint16_t keyLen = uint16_t(info.expression.size() + 1);
  uint16_t forLen = uint16_t(info.forExpression.size() + 1);
  putLE16(a.data() + 502, info.descending ? 1 : 0);
  putLE16(a.data() + 504, keyLen);
  putLE16(a.data() + 506, forLen);
  putLE16(a.data() + 508, 0);
  putLE16(a.data() + 510, keyLen);
  std::memcpy(b.data(), info.expression.data(), info.expression.size());
  std::memcpy(b.data() + keyLen, info.forExpression.data(), info.forExpression.size());
  pending_[offset] = a;
  pending_[offset + kPageSize] = b;
}

TagInfo Index::readTagHeader(uint32_t offset, const std::string& name, uint32_t& root) {
  std::array<uint8_t, kHeaderSize> h;
  for (uint32_t i = 0; i < kHeaderSize; i += kPageSize) readPage(offset + i, h.data() + i);
  TagInfo info;
  info.name = name;
  root = getLE32(h.data());
  info.keyLength = getLE16(h.data() + 12);
  uint8_t options = h[14];
  std::string what = "tag " + name + " (header at offset " + std::to_string(offset) + ")";
  if (info.keyLength < 1 || info.keyLength > kMaxKeyLength)
    damage(what + " has keys of " + std::to_string(info.keyLength) + " bytes");
  if (!(options & kOptCompact)) damage(what + " is not a compact index tag");
  info.unique = options & kOptUnique;
  info.descending = getLE16(h.data() + 502) != 0;
  auto text = [&](int posAt, int lenAt) {
    uint32_t pos = getLE16(h.data() + posAt), len = getLE16(h.data() + lenAt);
    if (pos + len > kHeaderSize - 512) damage(what + " has its expression outside the header");
    const char* p = reinterpret_cast<const char*>(h.data() + 512 + pos);
    return std::string(p, strnlen(p, len));
  };
  info.expression = text(508, 510);
  info.forExpression = (options & kOptFor) ? text(504, 506) : std::string();
  if (info.expression.empty()) damage(what + " has no key expression");
  checkPointer(root, ("the root of " + what).c_str());
  // The leaves' trailing byte depends on whether keys are characters or numbers.
  if (!fieldsRead_) {
    fields_ = fieldsOfTableBeside(file_.path());
    fieldsRead_ = true;
  }
  std::string error;
  auto expr = fields_.empty() ? nullptr : KeyExpression::compile(info.expression, fields_, &error);
  info.keyType = expr ? expr->keyType() : guessKeyType(info.expression);
  return info;
}

void Index::reload() {
  dropCaches();
  fileEnd_ = (file_.size() + kPageSize - 1) / kPageSize * kPageSize;
  if (fileEnd_ < kHeaderSize + kPageSize) damage("the file is too short to be an index");
  std::array<uint8_t, kHeaderSize> h;
  readPage(0, h.data());
  readPage(kPageSize, h.data() + kPageSize);
  uint16_t keyLength = getLE16(h.data() + 12);
  if (keyLength != kTagNameLength || !(h[14] & kOptCompact))
    damage("the header is not that of a compound index");
  counter_ = getLE32(h.data() + kCounterOffset);
  freeHead_ = getLE32(h.data() + 4);
  if (freeHead_ != 0 && freeHead_ != kNone) checkPointer(freeHead_, "the free-page list");
  uint32_t root = getLE32(h.data());
  checkPointer(root, "the root of the tag list");
  TagInfo listInfo;
  listInfo.keyLength = kTagNameLength;
  listInfo.keyType = 'C';
  tagList_.define(listInfo, root);

  std::vector<KeyEntry> names;
  tagList_.entries(names);
  std::sort(names.begin(), names.end(), [](const KeyEntry& a, const KeyEntry& b) { return a.recno < b.recno; });
  std::vector<Tag*> tags;
  for (size_t i = 0; i < names.size(); ++i) {
    const KeyEntry& e = names[i];
    std::string name = e.key.substr(0, e.key.find_last_not_of(std::string(" \0", 2)) + 1);
    if (i > 0 && names[i - 1].recno == e.recno) damage("two tags share the header at offset " + std::to_string(e.recno));
    if (e.recno % kPageSize != 0 || e.recno < kHeaderSize || uint64_t(e.recno) + kHeaderSize > fileEnd_)
      damage("tag " + name + " has its header at offset " + std::to_string(e.recno) + ", outside the file");
    uint32_t tagRoot = 0;
    TagInfo info = readTagHeader(e.recno, name, tagRoot);
    Tag* tag = nullptr;
    for (auto& t : owned_) {
      if (t->headerOffset() == e.recno) tag = t.get();
    }
    if (!tag) {
      owned_.push_back(std::make_unique<Tag>(*this, e.recno));
      tag = owned_.back().get();
    } else if (fields_.empty() && tag->info().expression == info.expression &&
               tag->info().keyLength == info.keyLength) {
      // Without the table's fields the type is a guess; the one the tag was made with is known.
      info.keyType = tag->info().keyType;
    }
    tag->define(info, tagRoot);
    tag->rootDirty_ = false;
    tags.push_back(tag);
  }
  tags_ = std::move(tags);
}

void Index::checkMarkAtOpen() {
  uint8_t mark[4];
  file_.readExact(kMarkOffset, mark, 4);
  if (getLE32(mark) == 0) return;
  // The mark without an updater holding the lock: one died half-way.
  if (file_.lock(kUpdateLockOffset, 1, !readOnly_, false)) {
    file_.unlock(kUpdateLockOffset, 1);
    interrupted_ = true;
  }
}

CdxTag* Index::findTag(std::string_view name) {
  std::string want = text::upper(name);
  while (!want.empty() && want.back() == ' ') want.pop_back();
  for (Tag* t : tags_) {
    if (t->info().name == want) return t;
  }
  return nullptr;
}

CdxTag& Index::addTag(const TagInfo& given) {
  requireUpdate();
  TagInfo info = given;
  info.name = text::upper(given.name);
  if (info.name.empty() || info.name.size() > kTagNameLength ||
      info.name.find_first_of(std::string(" \0", 2)) != std::string::npos)
    throw TableError(name_ + ": \"" + given.name + "\" is not a valid tag name (1 to 10 characters, no blanks)");
  if (info.keyLength < 1 || info.keyLength > kMaxKeyLength)
    throw TableError(name_ + ": tag " + info.name + " would have keys of " + std::to_string(info.keyLength) +
                     " bytes; a key holds 1 to " + std::to_string(kMaxKeyLength));
  if (info.expression.empty()) throw TableError(name_ + ": tag " + info.name + " has no key expression");
  if (info.expression.size() + info.forExpression.size() + 2 > 512 ||
      info.expression.find('\0') != std::string::npos || info.forExpression.find('\0') != std::string::npos)
    throw TableError(name_ + ": the expressions of tag " + info.name + " do not fit its header (512 bytes)");
  return writing([&]() -> CdxTag& {
    Tag* tag = static_cast<Tag*>(findTag(info.name));
    if (tag) {
      // Replaced in place: the tag keeps its position among the others.
      if (!distrustOldPages()) {
        std::vector<uint32_t> pages;
        tag->collectPages(pages);
        for (uint32_t p : pages) freePage(p);
      }
    } else {
      uint32_t header = allocHeader();
      owned_.push_back(std::make_unique<Tag>(*this, header));
      tag = owned_.back().get();
      std::string key = info.name;
      key.resize(kTagNameLength, ' ');
      tagList_.insert(key, header);
      tags_.push_back(tag);
    }
    KeyLayout layout{info.keyLength, uint8_t(info.keyType == 'C' ? ' ' : 0)};
    Node& root = newNode(layout, true);
    root.attr = kAttrRoot | kAttrLeaf;
    tag->define(info, root.offset);
    writeTagHeader(tag->headerOffset(), info, root.offset);
    changed();
    return *tag;
  });
}

void Index::zap() {
  writing([&] {
    for (Tag* t : tags_) t->clear();
  });
}

bool Index::lockForUpdate(bool wait) {
  if (readOnly_) throw TableError(name_ + ": is open read-only and cannot be changed");
  if (damaged_) throw TableError(name_ + ": is damaged; it must be rebuilt before it can be changed");
  if (updateDepth_ > 0) {
    ++updateDepth_;
    return true;
  }
  if (!file_.lock(kUpdateLockOffset, 1, true, wait)) return false;
  try {
    std::array<uint8_t, kMarkOffset + 4>& h = head_;
    file_.readExact(0, h.data(), h.size());
    if (getLE32(h.data() + kCounterOffset) != counter_ || poisoned_) reload();
    if (getLE32(h.data() + kMarkOffset) != 0) {
      interrupted_ = true;
      // A writer that died may have grown the file without moving the counter.
      fileEnd_ = std::max<uint64_t>(fileEnd_, (file_.size() + kPageSize - 1) / kPageSize * kPageSize);
    }
    uint8_t mark[4];
    putLE32(mark, kMarkSet);
    file_.write(kMarkOffset, mark, 4);
  } catch (const DamageError&) {
    damaged_ = true;
    file_.unlock(kUpdateLockOffset, 1);
    throw;
  } catch (...) {
    file_.unlock(kUpdateLockOffset, 1);
    throw;
  }
  updateDepth_ = 1;
  updating_ = true;
  changed_ = false;
  poisoned_ = false;
  return true;
}

void Index::unlockAfterUpdate() {
  if (updateDepth_ == 0) return;
  if (--updateDepth_ > 0) return;
  struct Release {
    Index& ix;
    ~Release() {
      ix.updating_ = false;
      ix.file_.unlock(kUpdateLockOffset, 1);
    }
  } release{*this};
  if (poisoned_) {
    // Nothing of this update reaches the file; the mark stays, so the next updater (or the
    // next open) learns that the index may disagree with the data.
    dropCaches();
    try {
      reload();
    } catch (const TableError&) {
      damaged_ = true;
    }
    return;
  }
  try {
    flush();
  } catch (...) {
    poisoned_ = true;
    dropCaches();
    throw;
  }
}

void Index::flush() {
  if (changed_) {
    for (uint32_t offset : touched_) {
      auto it = nodes_.find(offset);
      if (it == nodes_.end() || !it->second->dirty) continue;
      it->second->dirty = false;
      encodeNode(*it->second, pending_[offset].data());
    }
#ifndef NDEBUG
    for (auto& [offset, n] : nodes_)
      if (n->dirty) throw std::logic_error(name_ + ": a changed page was not reached through the cache");
#endif
    // Adjacent pages go out in one write.
    std::vector<uint8_t> run;
    run.reserve(pending_.size() * kPageSize);
    uint32_t runStart = 0;
    auto emit = [&] {
      if (!run.empty()) file_.write(runStart, run.data(), run.size());
      run.clear();
    };
    for (auto& [offset, page] : pending_) {
      if (!run.empty() && offset != runStart + run.size()) emit();
      if (run.empty()) runStart = offset;
      run.insert(run.end(), page.begin(), page.end());
      // The header bytes written last below must carry what this update put on page 0.
      if (offset == 0) std::memcpy(head_.data(), page.data(), head_.size());
    }
    emit();
    pending_.clear();
    for (Tag* t : tags_) {
      if (!t->rootDirty()) continue;
      uint8_t b[4];
      putLE32(b, t->root());
      file_.write(t->headerOffset(), b, 4);
      t->rootWritten();
    }
    // Root, free list and counter go out together with the cleared in-update mark.
    putLE32(head_.data(), tagList_.root());
    putLE32(head_.data() + 4, freeHead_);
    putLE32(head_.data() + kCounterOffset, ++counter_);
    putLE32(head_.data() + kMarkOffset, 0);
    file_.write(0, head_.data(), head_.size());
    tagList_.rootWritten();
    changed_ = false;
    touched_.clear();
    return;
  }
  touched_.clear();
  uint8_t clear[4] = {0, 0, 0, 0};
  file_.write(kMarkOffset, clear, 4);
}

bool Index::refreshIfChanged() {
  if (updating_) return false;
  uint8_t b[4];
  file_.readExact(kCounterOffset, b, 4);
  if (getLE32(b) == counter_) return false;
  try {
    reload();
  } catch (const DamageError&) {
    // Perhaps caught half-way through another handle's write: look again under the lock.
    bool locked = waitForWriters();
    try {
      reload();
    } catch (...) {
      if (locked) file_.unlock(kUpdateLockOffset, 1);
      damaged_ = true;
      throw;
    }
    if (locked) file_.unlock(kUpdateLockOffset, 1);
  }
  return true;
}

// ------------------------------------------------------------------------------------------
// Tag: navigation

Node& Tag::load(uint32_t offset) { return ix_.node(offset, layout_); }

Node& Tag::loadSibling(uint32_t offset, const Node& from) {
  ix_.checkPointer(offset, "a sibling pointer");
  Node& n = load(offset);
  if (n.isLeaf() != from.isLeaf())
    ix_.damage("the page at offset " + std::to_string(from.offset) + " has a sibling of another level");
  return n;
}

Node& Tag::descend(const Probe& probe, bool after, int& pos) {
  uint32_t offset = root_;
  depth_ = 0;
  const size_t kl = layout_.keyLength;
  for (;;) {
    Node& n = load(offset);
    int lo = 0, hi = int(n.count);
    while (lo < hi) {
      int mid = (lo + hi) / 2;
      int c = probe.compare(n.key(size_t(mid)), n.recnos[size_t(mid)], kl);
      if (after ? c >= 0 : c > 0) lo = mid + 1;
      else hi = mid;
    }
    if (n.isLeaf()) {
      pos = lo;
      return n;
    }
    if (depth_ >= kMaxDepth - 1) ix_.damage("tag " + info_.name + " is deeper than " + std::to_string(kMaxDepth) + " levels");
    if (lo == int(n.count)) lo = int(n.count) - 1;
    path_[size_t(depth_++)] = Step{&n, lo};
    offset = n.children[size_t(lo)];
  }
}

// Stepping into a sibling checks that the keys go on in order, so that sibling pointers in a
// loop end in an error instead of an endless walk.
bool Tag::forward(Node*& leaf, int& pos) {
  ++pos;
  if (pos < int(leaf->count)) return true;
  const Node* from = leaf->count ? leaf : nullptr;
  uint64_t guard = ix_.pageCount();
  while (pos >= int(leaf->count)) {
    if (leaf->right == kNone) return false;
    if (guard-- == 0) ix_.damage("the leaves of tag " + info_.name + " form a loop");
    leaf = &loadSibling(leaf->right, *leaf);
    pos = 0;
  }
  if (from && compareNodes(*from, from->count - 1, *leaf, 0) >= 0)
    ix_.damage("the leaves of tag " + info_.name + " are out of order or form a loop at offset " +
               std::to_string(leaf->offset));
  return true;
}

bool Tag::backward(Node*& leaf, int& pos) {
  --pos;
  if (pos >= 0) return true;
  const Node* from = leaf->count ? leaf : nullptr;
  uint64_t guard = ix_.pageCount();
  while (pos < 0) {
    if (leaf->left == kNone) return false;
    if (guard-- == 0) ix_.damage("the leaves of tag " + info_.name + " form a loop");
    leaf = &loadSibling(leaf->left, *leaf);
    pos = int(leaf->count) - 1;
  }
  if (from && compareNodes(*leaf, leaf->count - 1, *from, 0) >= 0)
    ix_.damage("the leaves of tag " + info_.name + " are out of order or form a loop at offset " +
               std::to_string(leaf->offset));
  return true;
}

int Tag::compareNodes(const Node& a, size_t i, const Node& b, size_t j) const {
  int c = std::memcmp(a.key(i), b.key(j), layout_.keyLength);
  if (c != 0) return c;
  return a.recnos[i] < b.recnos[j] ? -1 : a.recnos[i] > b.recnos[j] ? 1 : 0;
}

bool Tag::seekFirstAtOrAfter(const Probe& probe, Node*& leaf, int& pos) {
  leaf = &descend(probe, false, pos);
  --pos;
  return forward(leaf, pos);
}

bool Tag::seekLastAtOrBefore(const Probe& probe, Node*& leaf, int& pos) {
  leaf = &descend(probe, true, pos);
  return backward(leaf, pos);
}

bool Tag::answer(Node* leaf, int pos, KeyEntry& out) {
  cursor_ = leaf;
  cursorPos_ = pos;
  cursorGen_ = ix_.generation();
  out.key.assign(reinterpret_cast<const char*>(leaf->key(size_t(pos))), layout_.keyLength);
  out.recno = leaf->recnos[size_t(pos)];
  return true;
}

bool Tag::first(KeyEntry& out) {
  return ix_.reading([&] {
    Probe p{nullptr, 0, 0};
    Node* leaf;
    int pos;
    return seekFirstAtOrAfter(p, leaf, pos) && answer(leaf, pos, out);
  });
}

bool Tag::last(KeyEntry& out) {
  return ix_.reading([&] {
    // Past every key: a probe longer than the keys, of bytes 0xFF.
    std::array<uint8_t, kMaxKeyLength + 1> top;
    top.fill(0xFF);
    Probe p{top.data(), size_t(layout_.keyLength) + 1, kNone};
    Node* leaf;
    int pos;
    return seekLastAtOrBefore(p, leaf, pos) && answer(leaf, pos, out);
  });
}

bool Tag::seek(std::string_view key, uint32_t recno, KeyEntry& out) {
  return ix_.reading([&] {
    Probe p{reinterpret_cast<const uint8_t*>(key.data()), key.size(), recno};
    Node* leaf;
    int pos;
    return seekFirstAtOrAfter(p, leaf, pos) && answer(leaf, pos, out);
  });
}

bool Tag::seekLast(std::string_view key, uint32_t recno, KeyEntry& out) {
  return ix_.reading([&] {
    Probe p{reinterpret_cast<const uint8_t*>(key.data()), key.size(), recno};
    Node* leaf;
    int pos;
    return seekLastAtOrBefore(p, leaf, pos) && answer(leaf, pos, out);
  });
}

bool Tag::cursorAt(const KeyEntry& at) const {
  return cursor_ && cursorGen_ == ix_.generation() && cursorPos_ < int(cursor_->count) &&
         cursor_->recnos[size_t(cursorPos_)] == at.recno && at.key.size() == layout_.keyLength &&
         std::memcmp(cursor_->key(size_t(cursorPos_)), at.key.data(), at.key.size()) == 0;
}

bool Tag::next(const KeyEntry& from, KeyEntry& out) {
  return ix_.reading([&] {
    Node* leaf;
    int pos;
    if (cursorAt(from)) {
      leaf = cursor_;
      pos = cursorPos_;
    } else {
      // Re-find the place: the entry itself, or the first one after where it was.
      Probe p{reinterpret_cast<const uint8_t*>(from.key.data()), from.key.size(), from.recno};
      if (!seekFirstAtOrAfter(p, leaf, pos)) return false;
      if (p.compare(leaf->key(size_t(pos)), leaf->recnos[size_t(pos)], layout_.keyLength) != 0)
        return answer(leaf, pos, out);
    }
    return forward(leaf, pos) && answer(leaf, pos, out);
  });
}

bool Tag::prev(const KeyEntry& from, KeyEntry& out) {
  return ix_.reading([&] {
    Node* leaf;
    int pos;
    if (cursorAt(from)) {
      leaf = cursor_;
      pos = cursorPos_;
    } else {
      Probe p{reinterpret_cast<const uint8_t*>(from.key.data()), from.key.size(), from.recno};
      if (!seekLastAtOrBefore(p, leaf, pos)) return false;
      if (p.compare(leaf->key(size_t(pos)), leaf->recnos[size_t(pos)], layout_.keyLength) != 0)
        return answer(leaf, pos, out);
    }
    return backward(leaf, pos) && answer(leaf, pos, out);
  });
}

uint64_t Tag::keyCount() {
  return ix_.reading([&] {
    if (countGen_ == ix_.generation()) return count_;
    uint64_t n = 0;
    Probe p{nullptr, 0, 0};
    int pos;
    Node* leaf = &descend(p, false, pos);
    uint64_t guard = ix_.pageCount();
    for (;;) {
      n += leaf->count;
      if (leaf->right == kNone) break;
      if (guard-- == 0) ix_.damage("the leaves of tag " + info_.name + " form a loop");
      leaf = &loadSibling(leaf->right, *leaf);
    }
    count_ = n;
    countGen_ = ix_.generation();
    return n;
  });
}

void Tag::forEach(const std::function<bool(const KeyEntry&)>& visit) {
  ix_.reading([&] {
    KeyEntry e;
    Probe p{nullptr, 0, 0};
    Node* leaf;
    int pos;
    bool more = seekFirstAtOrAfter(p, leaf, pos);
    while (more) {
      e.key.assign(reinterpret_cast<const char*>(leaf->key(size_t(pos))), layout_.keyLength);
      e.recno = leaf->recnos[size_t(pos)];
      uint64_t gen = ix_.generation();
      if (!visit(e)) break;
      // The visitor may have changed the index: carry on from the entry just visited.
      if (gen != ix_.generation()) {
        Probe at{reinterpret_cast<const uint8_t*>(e.key.data()), e.key.size(), e.recno};
        if (!seekFirstAtOrAfter(at, leaf, pos)) break;
        if (at.compare(leaf->key(size_t(pos)), leaf->recnos[size_t(pos)], layout_.keyLength) != 0) continue;
      }
      more = forward(leaf, pos);
    }
  });
}

void Tag::entries(std::vector<KeyEntry>& out) {
  out.clear();
  Probe p{nullptr, 0, 0};
  Node* leaf;
  int pos;
  bool more = seekFirstAtOrAfter(p, leaf, pos);
  while (more) {
    out.push_back(KeyEntry{std::string(reinterpret_cast<const char*>(leaf->key(size_t(pos))), layout_.keyLength),
                           leaf->recnos[size_t(pos)]});
    more = forward(leaf, pos);
  }
}

// ------------------------------------------------------------------------------------------
// Tag: changes

void Tag::checkKey(std::string_view key) const {
  if (key.size() != layout_.keyLength)
    throw TableError(ix_.name() + ": a key of " + std::to_string(key.size()) + " bytes for tag " + info_.name +
                     ", whose keys have " + std::to_string(layout_.keyLength));
}

void Tag::insert(std::string_view key, uint32_t recno) {
  ix_.requireUpdate();
  checkKey(key);
  ix_.writing([&] {
    Probe p{reinterpret_cast<const uint8_t*>(key.data()), key.size(), recno};
    if (info_.unique) {
      // A unique tag keeps the first record of each key only.
      Probe anyRec{p.key, p.length, 0};
      Node* leaf;
      int pos;
      if (seekFirstAtOrAfter(anyRec, leaf, pos) &&
          std::memcmp(leaf->key(size_t(pos)), key.data(), key.size()) == 0)
        return;
    }
    int pos;
    Node& leaf = descend(p, false, pos);
    if (pos < int(leaf.count) && p.compare(leaf.key(size_t(pos)), leaf.recnos[size_t(pos)], key.size()) == 0)
      return;  // already there
    insertAt(leaf, pos, p.key, recno);
  });
}

void Tag::insertAt(Node& leaf, int pos, const uint8_t* key, uint32_t recno) {
  leaf.insertEntry(size_t(pos), key, recno);
  ix_.changed();
  if (pos == int(leaf.count) - 1 && depth_ > 0) propagateMax(depth_ - 1, leaf);
  if (!leaf.fits()) splitLeaf(leaf, pos);
}

void Tag::propagateMax(int depth, const Node& child) {
  const Node* c = &child;
  for (int d = depth; d >= 0; --d) {
    Step& s = path_[size_t(d)];
    s.node->setEntry(size_t(s.index), c->key(c->count - 1), c->recnos[c->count - 1]);
    if (s.index != int(s.node->count) - 1) break;
    c = s.node;
  }
}

void Tag::splitLeaf(Node& leaf, int insertedAt) {
  int n = int(leaf.count);
  // Appending at either end (ascending codes, record numbers) leaves the old page full.
  int k = insertedAt == n - 1 ? n - 1 : insertedAt == 0 ? 1 : n / 2;
  if (leaf.leafBytes(0, size_t(k)) > kLeafSpace || leaf.leafBytes(size_t(k), size_t(n)) > kLeafSpace) k = n / 2;
  Node& left = ix_.newNode(layout_, true);
  leaf.moveHeadTo(left, size_t(k));
  left.left = leaf.left;
  left.right = leaf.offset;
  if (leaf.left != kNone) {
    Node& l = loadSibling(leaf.left, leaf);
    l.right = left.offset;
    l.dirty = true;
  }
  leaf.left = left.offset;
  if (leaf.isRoot()) {
    leaf.attr = kAttrLeaf;
    newRoot(left, leaf);
  } else {
    addToParent(depth_ - 1, left);
  }
}

// The page split off holds the lower entries and goes in before the page it came from, whose
// entry in the parent (its highest key) stays as it is.
void Tag::addToParent(int depth, Node& left) {
  Step& s = path_[size_t(depth)];
  Node& parent = *s.node;
  parent.insertChild(size_t(s.index), left.key(left.count - 1), left.recnos[left.count - 1], left.offset);
  if (parent.count > maxInteriorEntries(layout_.keyLength)) splitInterior(depth, s.index);
}

void Tag::splitInterior(int depth, int insertedAt) {
  Node& node = *path_[size_t(depth)].node;
  int n = int(node.count);
  int k = insertedAt >= n - 2 ? n - 1 : insertedAt == 0 ? 1 : n / 2;
  Node& left = ix_.newNode(layout_, false);
  node.moveHeadTo(left, size_t(k));
  left.left = node.left;
  left.right = node.offset;
  if (node.left != kNone) {
    Node& l = loadSibling(node.left, node);
    l.right = left.offset;
    l.dirty = true;
  }
  node.left = left.offset;
  if (node.isRoot()) {
    node.attr = 0;
    newRoot(left, node);
  } else {
    addToParent(depth - 1, left);
  }
}

void Tag::newRoot(Node& left, Node& right) {
  Node& root = ix_.newNode(layout_, false);
  root.attr = kAttrRoot;
  root.insertChild(0, left.key(left.count - 1), left.recnos[left.count - 1], left.offset);
  root.insertChild(1, right.key(right.count - 1), right.recnos[right.count - 1], right.offset);
  root_ = root.offset;
  rootDirty_ = true;
}

bool Tag::remove(std::string_view key, uint32_t recno) {
  ix_.requireUpdate();
  checkKey(key);
  return ix_.writing([&] {
    Probe p{reinterpret_cast<const uint8_t*>(key.data()), key.size(), recno};
    int pos;
    Node& leaf = descend(p, false, pos);
    if (pos >= int(leaf.count) || p.compare(leaf.key(size_t(pos)), leaf.recnos[size_t(pos)], key.size()) != 0)
      return false;
    leaf.eraseEntry(size_t(pos));
    ix_.changed();
    if (leaf.count == 0 && !leaf.isRoot()) {
      unlinkAndFree(leaf);
      removeFromParent(depth_ - 1);
    } else if (pos == int(leaf.count) && leaf.count > 0 && depth_ > 0) {
      propagateMax(depth_ - 1, leaf);
    }
    collapseRoot();
    return true;
  });
}

void Tag::unlinkAndFree(Node& node) {
  if (node.left != kNone) {
    Node& l = loadSibling(node.left, node);
    l.right = node.right;
    l.dirty = true;
  }
  if (node.right != kNone) {
    Node& r = loadSibling(node.right, node);
    r.left = node.left;
    r.dirty = true;
  }
  ix_.freePage(node.offset);
}

void Tag::removeFromParent(int depth) {
  Step& s = path_[size_t(depth)];
  Node& parent = *s.node;
  parent.eraseChild(size_t(s.index));
  if (parent.count == 0) {
    if (parent.isRoot()) {
      parent.makeEmptyRootLeaf();
    } else {
      unlinkAndFree(parent);
      removeFromParent(depth - 1);
    }
  } else if (s.index == int(parent.count) && depth > 0) {
    propagateMax(depth - 1, parent);
  }
}

void Tag::collapseRoot() {
  for (int guard = 0; guard < kMaxDepth; ++guard) {
    Node& root = load(root_);
    if (root.isLeaf() || root.count != 1) return;
    ix_.checkPointer(root.children[0], "a child pointer");
    Node& child = load(root.children[0]);
    child.attr |= kAttrRoot;
    child.left = child.right = kNone;
    child.dirty = true;
    uint32_t old = root_;
    root_ = child.offset;
    rootDirty_ = true;
    ix_.freePage(old);
  }
}

void Tag::collectPages(std::vector<uint32_t>& out) {
  std::unordered_set<uint32_t> seen;
  std::vector<uint32_t> level{root_}, below;
  for (int depth = 0; !level.empty(); ++depth) {
    if (depth >= kMaxDepth) ix_.damage("tag " + info_.name + " is deeper than " + std::to_string(kMaxDepth) + " levels");
    below.clear();
    bool leaves = false;
    for (uint32_t offset : level) {
      if (!seen.insert(offset).second) continue;
      out.push_back(offset);
      if (leaves) continue;
      Node& n = load(offset);
      if (n.isLeaf()) {
        // Every page of one level is alike: the rest of this level need not be read.
        leaves = true;
        continue;
      }
      for (uint32_t c : n.children) below.push_back(c);
    }
    level.swap(below);
  }
}

void Tag::clear() {
  if (ix_.distrustOldPages()) {
    Node& root = ix_.newNode(layout_, true);
    root.attr = kAttrRoot | kAttrLeaf;
    root_ = root.offset;
    rootDirty_ = true;
    return;
  }
  std::vector<uint32_t> pages;
  collectPages(pages);
  for (uint32_t p : pages) {
    if (p != root_) ix_.freePage(p);
  }
  load(root_).makeEmptyRootLeaf();
  ix_.changed();
}

void Tag::rebuild(const std::vector<KeyEntry>& sorted) {
  ix_.requireUpdate();
  for (size_t i = 0; i < sorted.size(); ++i) {
    checkKey(sorted[i].key);
    if (i > 0 && compareEntry(sorted[i - 1].key, sorted[i - 1].recno, sorted[i].key, sorted[i].recno) >= 0)
      throw TableError(ix_.name() + ": the entries for rebuilding tag " + info_.name + " are not in order at " +
                       std::to_string(i + 1));
  }
  ix_.writing([&] {
    if (!ix_.distrustOldPages()) {
      std::vector<uint32_t> pages;
      collectPages(pages);
      for (uint32_t p : pages) ix_.freePage(p);
    }
    buildFrom(sorted);
    ix_.changed();
  });
}

void Tag::buildFrom(const std::vector<KeyEntry>& sorted) {
  const size_t kl = layout_.keyLength;
  std::vector<Node*> level;
  Node* leaf = &ix_.newNode(layout_, true);
  level.push_back(leaf);
  size_t used = 0;  // tail bytes of the current leaf
  uint32_t maxRec = 0;
  size_t entryBytes = size_t(leafLayoutFor(0, kl).bytesPerEntry);
  const uint8_t* prevKey = nullptr;
  for (const KeyEntry& e : sorted) {
    auto key = reinterpret_cast<const uint8_t*>(e.key.data());
    if (info_.unique && prevKey && std::memcmp(prevKey, key, kl) == 0) continue;
    uint32_t newMax = std::max(maxRec, e.recno);
    size_t newEntryBytes = newMax == maxRec ? entryBytes : size_t(leafLayoutFor(newMax, kl).bytesPerEntry);
    size_t stored = storedBytes(leaf->count ? prevKey : nullptr, key, layout_);
    if (leaf->count > 0 && (leaf->count + 1) * newEntryBytes + used + stored > kLeafSpace) {
      Node* next = &ix_.newNode(layout_, true);
      leaf->right = next->offset;
      next->left = leaf->offset;
      leaf = next;
      level.push_back(leaf);
      used = 0;
      newMax = e.recno;
      newEntryBytes = size_t(leafLayoutFor(newMax, kl).bytesPerEntry);
      stored = storedBytes(nullptr, key, layout_);
    }
    leaf->appendEntry(key, e.recno);
    leaf->tailBytes += stored;
    leaf->maxRecno = newMax;
    used += stored;
    maxRec = newMax;
    entryBytes = newEntryBytes;
    prevKey = key;
  }
  // Interior levels, bottom up, each page filled.
  size_t perPage = maxInteriorEntries(layout_.keyLength);
  std::vector<Node*> above;
  for (int depth = 0; level.size() > 1; ++depth) {
    if (depth >= kMaxDepth) throw TableError(ix_.name() + ": tag " + info_.name + " grows too deep");
    above.clear();
    Node* parent = nullptr;
    for (Node* child : level) {
      if (!parent || parent->count == perPage) {
        Node* next = &ix_.newNode(layout_, false);
        if (parent) {
          parent->right = next->offset;
          next->left = parent->offset;
        }
        parent = next;
        above.push_back(parent);
      }
      if (child->count == 0) continue;
      parent->insertChild(parent->count, child->key(child->count - 1), child->recnos[child->count - 1],
                          child->offset);
    }
    level.swap(above);
  }
  level[0]->attr |= kAttrRoot;
  root_ = level[0]->offset;
  rootDirty_ = true;
}

}  // namespace

// ------------------------------------------------------------------------------------------

std::unique_ptr<CdxIndex> CdxIndex::create(const std::string& path) {
  FileHandle file = FileHandle::create(path);
  Index::writeEmptyFile(file);
  auto index = std::make_unique<Index>(std::move(file), false);
  index->reload();
  return index;
}

std::unique_ptr<CdxIndex> CdxIndex::open(const std::string& path, bool readOnly) {
  FileHandle file = FileHandle::open(path, readOnly ? FileHandle::Mode::ReadOnly : FileHandle::Mode::ReadWrite);
  auto index = std::make_unique<Index>(std::move(file), readOnly);
  index->reload();
  index->checkMarkAtOpen();
  return index;
}

}  // namespace xbase
