// The compound .CDX as a whole: its compound header, the tag list (the tag of tags), the tag
// headers, and opening and creating the file. The pages and the update protocol live in
// cdx_page_store.cpp, each tag's B-tree in cdx_tag.cpp; the byte layout is described in
// docs/xbase-format.md.
#include "platform/table/cdx_index.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "platform/table/byte_order.h"
#include "platform/table/cdx_page_store.h"
#include "platform/table/cdx_tag.h"
#include "platform/table/file_handle.h"
#include "platform/table/key_expression.h"
#include "platform/table/table_error.h"
#include "platform/table/table_seams.h"
#include "platform/runtime/text_basics.h"

namespace xbase {

// Compares the common length first, then the lengths, and the record numbers only for equal keys:
// ("AB", 9) sorts before ("AB ", 1) because 2 bytes are fewer than 3. memcmp compares bytes as
// unsigned, so 0xE4 sorts after 'z'. With an empty key n is 0 and memcmp is not called, as the
// view's pointer may be null.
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

// Bits of byte 14 of a header, combined freely: a unique tag with a FOR expression has 0x40 | 0x20
// | 0x01 | 0x08 = 0x69, and the tag list has 0xE0.
constexpr uint8_t kOptUnique = 0x01;
constexpr uint8_t kOptFor = 0x08;
constexpr uint8_t kOptCompact = 0x20;
constexpr uint8_t kOptCompound = 0x40;
constexpr uint8_t kOptTagList = 0x80;

// The fields of the table that owns a structural index, read from the .DBF of the same base
// name beside it. The index itself does not record whether a tag's keys are characters or
// numbers, and the compressed leaves depend on it (trailing blanks or trailing zeros).
FieldList fieldsOfTableBeside(const std::string& cdxPath) {
  FieldList fields;
  try {
    auto dot = cdxPath.find_last_of('.');
    auto slash = cdxPath.find_last_of('/');
    // A dot before the last slash belongs to a folder's name, as in "/data.v1/index", and is no
    // extension to replace.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return fields;
    std::string dbf = findFileNoCase(cdxPath.substr(0, dot) + ".dbf");
    if (dbf.empty()) return fields;
    FileHandle f = FileHandle::open(dbf, FileHandle::Mode::ReadOnly);
    uint8_t head[32];
    if (f.readSome(0, head, 32) != 32) return fields;
    size_t headerLength = getLE16(head + 8);
    // The length comes from the file, so the buffer is capped at the 32-byte head and 1024 field
    // descriptors of 32 bytes. The loop below is bounded by got, so a file shorter than its header
    // says is not read past its end.
    std::string buf(std::min<size_t>(headerLength, 32 + 32 * 1024), '\0');
    size_t got = f.readSome(0, buf.data(), buf.size());
    // Byte 0 of a record is its deletion flag, so the first field starts at 1; after a field of 10
    // bytes the next starts at 11.
    uint16_t offset = 1;
    // 0x0D ends the field descriptors.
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
    // A list read halfway would give wrong offsets or lack fields; an empty one makes
    // readTagHeader guess the key type instead.
    fields.clear();
  }
  return fields;
}

// A key type for a tag when the table's fields are not at hand: DELETED() alone is logical,
// everything else is taken as character.
char guessKeyType(const std::string& expression) {
  // Blanks and tabs are dropped before comparing, so "dele ( )" is recognised as "DELE()".
  std::string s;
  for (char c : expression) {
    if (c != ' ' && c != '\t') s += c;
  }
  s = text::upper(s);
  return (s == "DELETED()" || s == "DELE()" || s == "DELET()" || s == "DELETE()") ? 'L' : 'C';
}

}  // namespace

namespace cdx {

// Joins the public index interface to the page store: most overrides only pass the call on, and
// what is done here concerns the tag list, the tag headers and the set of tags. A Tag works on
// this object's pages through the reference it is made with, so it must not outlive the Index.
class Index final : public CdxIndex, public PageStore {
 public:
  Index(FileHandle file, bool readOnly) : PageStore(std::move(file), readOnly), tagList_(*this, 0) {}

  const std::string& path() const override { return filePath(); }
  int tagCount() const override { return int(tags_.size()); }
  CdxTag& tag(int i) override {
    if (i < 0 || i >= int(tags_.size())) throw TableError(name() + ": there is no tag number " + std::to_string(i + 1));
    return *tags_[size_t(i)];
  }
  CdxTag* findTag(std::string_view name) override;
  CdxTag& addTag(const TagInfo& info) override;
  void zap() override;
  bool lockForUpdate(bool wait) override { return PageStore::lockForUpdate(wait); }
  void unlockAfterUpdate() override { PageStore::unlockAfterUpdate(); }
  bool refreshIfChanged() override { return PageStore::refreshIfChanged(); }
  bool shareUpdateLock(bool& held) override {
    // No hold is taken while this handle updates, since it has the lock already. The answer is
    // then true with held false, and the caller has nothing to give back.
    held = !updating() && tryShareUpdateLock();
    return held || updating();
  }
  void unshareUpdateLock() override { PageStore::unshareUpdateLock(); }
  void requireChangeable() const override { PageStore::requireChangeable(); }
  bool interruptedUpdateFound() const override { return interrupted(); }
  void clearInterrupted() override { clearInterruptedFlag(); }
  void abandonUpdate() override { PageStore::abandonUpdate(); }
  void expectPageWrites() override { PageStore::expectPageWrites(); }
  uint32_t coveredRecords(uint32_t tableRecords) const override { return PageStore::coveredRecords(tableRecords); }
  void setCoveredRecords(uint32_t n) override { PageStore::setCoveredRecords(n); }
  uint32_t coveredRecordsNow(bool& known) const override { return PageStore::coveredRecordsNow(known); }
  void sync(bool closing) override { syncCommitted(closing); }
  void rebuildAll(const std::vector<SortedKeys>& perTag) override;

  void reload() override;
  void open() { checkMarkAtOpen(); }
  static void writeEmptyFile(FileHandle& file);

 protected:
  void writeRoots() override;
  uint32_t listRoot() const override { return tagList_.root(); }

 private:
  void writeTagHeader(uint32_t offset, const TagInfo& info, uint32_t root);
  TagInfo readTagHeader(uint32_t offset, const std::string& name, uint32_t& root);

  FieldList fields_;
  // Kept apart from fields_, because an empty list may also mean that the table was looked for and
  // not read. It is tried once in the life of this object.
  bool fieldsRead_ = false;
  Tag tagList_;
  std::vector<std::unique_ptr<Tag>> owned_;  // never shrinks: handed-out references stay valid
  std::vector<Tag*> tags_;                   // in creation order
};

// perTag[i] must belong to tags_[i]; only the number of sets is checked. The pages to keep are
// gathered before the repack begins, and every tree is built between beginRepack and endRepack.
void Index::rebuildAll(const std::vector<SortedKeys>& perTag) {
  requireUpdate();
  if (perTag.size() != tags_.size())
    throw TableError(name() + ": " + std::to_string(perTag.size()) + " sets of keys for " +
                     std::to_string(tags_.size()) + " tags");
  writing([&] {
    // What stays where it is: the compound header, the tag list and every tag's header.
    std::vector<uint32_t> keep = {0, kPageSize};
    tagList_.collectPages(keep);
    for (Tag* t : tags_) {
      keep.push_back(t->headerOffset());
      keep.push_back(t->headerOffset() + kPageSize);
    }
    beginRepack(keep);
    // Summed over all tags first, so that one reservation covers all the builds that follow.
    size_t pages = 0;
    for (size_t i = 0; i < tags_.size(); ++i) pages += pagesForAtMost(perTag[i].count, tags_[i]->info().keyLength);
    reserveBulkPages(pages);
    for (size_t i = 0; i < tags_.size(); ++i) tags_[i]->buildAfresh(perTag[i]);
    endRepack();
  });
}

// Only tags whose root moved have their header's pointer written, and each is then marked as
// written. The tag list's own root is not written here: the page store gets it from listRoot.
void Index::writeRoots() {
  for (Tag* t : tags_) {
    if (!t->rootDirty()) continue;
    writeRootPointer(t->headerOffset(), t->root());
    t->rootWritten();
  }
  tagList_.rootWritten();
}

void Index::writeEmptyFile(FileHandle& file) {
  // Starts as zeros, so every header field not set below is 0.
  std::array<uint8_t, kHeaderSize + kPageSize> bytes{};
  putLE32(bytes.data(), kHeaderSize);  // root of the tag list
  putLE16(bytes.data() + 12, kTagNameLength);
  bytes[14] = kOptTagList | kOptCompound | kOptCompact;
  bytes[15] = 1;
  putLE16(bytes.data() + 504, 1);  // FOR expression: one NUL after the key expression
  putLE16(bytes.data() + 506, 1);
  putLE16(bytes.data() + 508, 0);  // key expression: one NUL
  putLE16(bytes.data() + 510, 1);
  // The tag list starts as a single page that is root and leaf at once and holds no entries. It
  // lies right after the header, where the pointer at byte 0 says.
  Node root;
  root.offset = kHeaderSize;
  root.layout = KeyLayout{kTagNameLength, ' '};
  root.attr = kAttrRoot | kAttrLeaf;
  encodeNode(root, bytes.data() + kHeaderSize);
  file.write(0, bytes.data(), bytes.size());
  // The new index reaches the disk before anything can say it exists.
  file.sync();
}

// Stages the two pages of a tag's header: numbers and flags in the first, the expressions in the
// second. With the key expression "NAME" and the FOR expression "AGE>1", keyLen is 5 and forLen 6,
// and the FOR text starts at byte 5 of the second page. The terminating NULs come from the zeroed
// page. The texts must fit one page, which addTag checks before it calls this.
void Index::writeTagHeader(uint32_t offset, const TagInfo& info, uint32_t root) {
  Page a{}, b{};
  putLE32(a.data(), root);
  putLE16(a.data() + 12, info.keyLength);
  a[14] =
      uint8_t(kOptCompound | kOptCompact | (info.unique ? kOptUnique : 0) | (info.forExpression.empty() ? 0 : kOptFor));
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
  stagePage(offset, a);
  stagePage(offset + kPageSize, b);
}

// Reads back what writeTagHeader lays down and answers the root through its parameter. Lengths,
// positions and the root are checked before they are used, since they come from the file.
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
    // Two 16-bit values held in 32 bits: their sum cannot wrap round and slip past the check.
    uint32_t pos = getLE16(h.data() + posAt), len = getLE16(h.data() + lenAt);
    if (pos + len > kHeaderSize - 512) damage(what + " has its expression outside the header");
    const char* p = reinterpret_cast<const char*>(h.data() + 512 + pos);
    // The stored length counts the NUL: 5 bytes of "NAME" and its NUL give "NAME".
    return std::string(p, strnlen(p, len));
  };
  info.expression = text(508, 510);
  info.forExpression = (options & kOptFor) ? text(504, 506) : std::string();
  if (info.expression.empty()) damage(what + " has no key expression");
  checkPointer(root, ("the root of " + what).c_str());
  // The leaves' trailing byte depends on whether keys are characters or numbers.
  if (!fieldsRead_) {
    fields_ = fieldsOfTableBeside(filePath());
    fieldsRead_ = true;
  }
  std::string error;
  // Without fields, or when the expression does not compile with them, expr is null and the type
  // is guessed from the text alone.
  auto expr = fields_.empty() ? nullptr : KeyExpression::compile(info.expression, fields_, &error);
  info.keyType = expr ? expr->keyType() : guessKeyType(info.expression);
  return info;
}

// Reads the header, the tag list and each tag's header afresh, after dropping the cached pages.
// Used on a new handle to fill the object, it can also run again on a filled one, where tags at
// known offsets keep their objects.
void Index::reload() {
  dropCaches();
  // Taken before the size and the pages: a change that lands during the reads is then later than
  // the counter passed to readHeaderFields.
  const uint32_t counter = counterNow();
  TableSeams::current().reloadBetweenCounterAndSize();
  const uint64_t size = file().size();
  fileMeasured(size);
  // Rounded up to whole pages: with 512-byte pages a size of 1500 gives 1536.
  setFileEnd((size + kPageSize - 1) / kPageSize * kPageSize);
  if (fileEnd() < kHeaderSize + kPageSize) damage("the file is too short to be an index");
  std::array<uint8_t, kHeaderSize> h;
  readPage(0, h.data());
  readPage(kPageSize, h.data() + kPageSize);
  uint16_t keyLength = getLE16(h.data() + 12);
  if (keyLength != kTagNameLength || !(h[14] & kOptCompact)) damage("the header is not that of a compound index");
  readHeaderFields(h.data(), counter);
  uint32_t root = getLE32(h.data());
  checkPointer(root, "the root of the tag list");
  // The tag list is a B-tree like the others, with names as 10-byte character keys and header
  // offsets as record numbers. Its layout is fixed, so it is defined here and not read from a
  // header.
  TagInfo listInfo;
  listInfo.keyLength = kTagNameLength;
  listInfo.keyType = 'C';
  tagList_.define(listInfo, root);

  std::vector<KeyEntry> names;
  tagList_.entries(names);
  // The tree gives the tags by name. Sorting by header offset restores creation order and puts
  // entries that share an offset side by side, which the check below relies on.
  std::sort(names.begin(), names.end(), [](const KeyEntry& a, const KeyEntry& b) { return a.recno < b.recno; });
  std::vector<Tag*> tags;
  for (size_t i = 0; i < names.size(); ++i) {
    const KeyEntry& e = names[i];
    // Cuts the padding: "AGE" and 7 blanks give "AGE", and a key of padding alone gives "". The
    // length 2 is spelled out because the NUL would otherwise end the literal.
    std::string name = e.key.substr(0, e.key.find_last_not_of(std::string(" \0", 2)) + 1);
    if (i > 0 && names[i - 1].recno == e.recno)
      damage("two tags share the header at offset " + std::to_string(e.recno));
    // The sum is made in 64 bits, as an offset near the top of 32 bits would wrap to a small
    // number and pass.
    if (e.recno % kPageSize != 0 || e.recno < kHeaderSize || uint64_t(e.recno) + kHeaderSize > fileEnd())
      damage("tag " + name + " has its header at offset " + std::to_string(e.recno) + ", outside the file");
    uint32_t tagRoot = 0;
    TagInfo info = readTagHeader(e.recno, name, tagRoot);
    Tag* tag = nullptr;
    // A tag already known at this offset is defined again in place, so that a CdxTag reference a
    // caller holds stays good across a reload.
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
    // The root has just come from the file, so writeRoots has nothing to write for it.
    tag->rootDirty_ = false;
    tags.push_back(tag);
  }
  // Replaced only when every tag has been read: damage thrown above leaves the former list of
  // tags.
  tags_ = std::move(tags);
}

// The wanted name is put in upper case and loses its trailing blanks, so "age  " finds "AGE". The
// tags' own names are compared as they are.
CdxTag* Index::findTag(std::string_view name) {
  std::string want = text::upper(name);
  while (!want.empty() && want.back() == ' ') want.pop_back();
  for (Tag* t : tags_) {
    if (t->info().name == want) return t;
  }
  return nullptr;
}

// Checks the whole definition before any page is touched, so a refused tag leaves the index as it
// was. A tag of the same name keeps its header, object and place in the list and gets a new empty
// tree; a new one also gets a header and an entry in the tag list.
CdxTag& Index::addTag(const TagInfo& given) {
  requireUpdate();
  TagInfo info = given;
  info.name = text::upper(given.name);
  if (info.name.empty() || info.name.size() > kTagNameLength ||
      info.name.find_first_of(std::string(" \0", 2)) != std::string::npos)
    throw TableError(name() + ": \"" + given.name + "\" is not a valid tag name (1 to 10 characters, no blanks)");
  if (info.keyLength < 1 || info.keyLength > kMaxKeyLength)
    throw TableError(name() + ": tag " + info.name + " would have keys of " + std::to_string(info.keyLength) +
                     " bytes; a key holds 1 to " + std::to_string(kMaxKeyLength));
  if (info.expression.empty()) throw TableError(name() + ": tag " + info.name + " has no key expression");
  // The 2 are the NULs after each text: 300 and 210 bytes make exactly 512 and fit, one byte more
  // does not.
  if (info.expression.size() + info.forExpression.size() + 2 > 512 || info.expression.find('\0') != std::string::npos ||
      info.forExpression.find('\0') != std::string::npos)
    throw TableError(name() + ": the expressions of tag " + info.name + " do not fit its header (512 bytes)");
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
      // List keys have a fixed length: "AGE" is stored with 7 blanks, which reload strips again.
      key.resize(kTagNameLength, ' ');
      tagList_.insert(key, header);
      tags_.push_back(tag);
    }
    // The byte that compressed leaves drop from the end of a key: a blank for character keys, 0
    // for other types.
    KeyLayout layout{info.keyLength, uint8_t(info.keyType == 'C' ? ' ' : 0)};
    Node& root = newNode(layout, true);
    root.attr = kAttrRoot | kAttrLeaf;
    tag->define(info, root.offset);
    // The header gets the offset of the new root, so a tag replaced in place no longer points at
    // its old tree.
    writeTagHeader(tag->headerOffset(), info, root.offset);
    changed();
    return *tag;
  });
}

// Clears only the tags' trees; the tag list keeps its names and header offsets.
void Index::zap() {
  writing([&] {
    for (Tag* t : tags_) t->clear();
  });
}

}  // namespace cdx

// ------------------------------------------------------------------------------------------

std::unique_ptr<CdxIndex> CdxIndex::create(const std::string& path) {
  // Written aside and renamed over, so that an index of that name still open elsewhere is not
  // cut short under its readers.
  FileHandle file = FileHandle::createBeside(path);
  // Whatever fails before the new name stands, the file written aside is closed and removed, and
  // the error goes on to the caller.
  try {
    cdx::Index::writeEmptyFile(file);
    file.renameTo(path);
  } catch (...) {
    // Copied before the close, so that the removal does not depend on what a closed handle still
    // knows.
    std::string written = file.path();
    file.close();
    std::remove(written.c_str());
    throw;
  }
  // The rename is an entry in the folder, so the folder too must reach the disk for the name to
  // survive a crash.
  syncFolderOf(path);
  auto index = std::make_unique<cdx::Index>(std::move(file), false);
  index->reload();
  return index;
}

std::unique_ptr<CdxIndex> CdxIndex::open(const std::string& path, bool readOnly) {
  FileHandle file = FileHandle::open(path, readOnly ? FileHandle::Mode::ReadOnly : FileHandle::Mode::ReadWrite);
  auto index = std::make_unique<cdx::Index>(std::move(file), readOnly);
  // The header and tags are read before open looks at the in-update mark. create makes no such
  // check, having just written the header itself.
  index->reload();
  index->open();
  return index;
}

}  // namespace xbase
