// Orders of one open table: the tags of its indexes, creating and rebuilding them, opening
// other index files, and the scopes and filter of the controlling order.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <set>

#include "platform/table/table.h"
#include "platform/table/table_error.h"
#include "platform/table/table_names.h"

namespace xbase {
namespace {

using table_names::baseWithoutExtension;
using table_names::companion;
using table_names::companionName;
using table_names::fileName;
using table_names::resolveTablePath;

// Compares the first min(len) bytes: the key's prefix of the bound's length against it.
int comparePrefix(std::string_view key, std::string_view bound) {
  // Only the shared length counts: key "SMITH" against bound "SM" compares 2 bytes and gives 0, so
  // a bound takes in each key that begins with it. An empty bound matches everything.
  size_t n = std::min(key.size(), bound.size());
  int c = std::memcmp(key.data(), bound.data(), n);
  return c;
}

}  // namespace

// ---------------------------------------------------------------- orders

Table::TagState* Table::current() {
  // Orders are numbered from 1, and 0 is the natural record order, which has no tag. The pointer
  // leads into tags_, so it must not be kept across loadTags.
  if (order_ <= 0 || order_ > static_cast<int>(tags_.size())) return nullptr;
  return &tags_[order_ - 1];
}
const Table::TagState* Table::current() const {
  if (order_ <= 0 || order_ > static_cast<int>(tags_.size())) return nullptr;
  return &tags_[order_ - 1];
}

// A negative n stands for the controlling order; 0 or a number past the last tag gives an empty
// name. With order_ 2, orderName(-1) reads tags_[1].
std::string Table::orderName(int n) const {
  if (n < 0) n = order_;
  if (n <= 0 || n > static_cast<int>(tags_.size())) return "";
  return tags_[n - 1].tag->info().name;
}

std::string Table::orderExpression(int n) const {
  if (n < 0) n = order_;
  if (n <= 0 || n > static_cast<int>(tags_.size())) return "";
  return tags_[n - 1].tag->info().expression;
}

// Ignores case, and the first match wins when two index files hold a tag of the same name. The 0
// for "not found" is also the natural order's number, so callers must test it before passing it
// on.
int Table::orderNumber(std::string_view name) const {
  for (size_t i = 0; i < tags_.size(); ++i) {
    const std::string& tn = tags_[i].tag->info().name;
    if (tn.size() == name.size() && std::equal(tn.begin(), tn.end(), name.begin(), [](char a, char b) {
          return std::toupper((unsigned char)a) == std::toupper((unsigned char)b);
        }))
      return static_cast<int>(i) + 1;
  }
  return 0;
}

bool Table::setOrder(int n) {
  if (n < 0 || n > static_cast<int>(tags_.size())) return false;
  // A tag without a compiled expression can control only a read-only table; orderKeyVal and
  // orderKeyNo test expr for that case.
  if (n > 0 && !tags_[n - 1].expr && mode_ != OpenMode::ReadOnly) return false;
  // The changed record is written under the old order first; if that throws, order and scopes stay
  // as they were.
  flush();
  // Choosing the same order again still changes the view when a scope was set, because both scopes
  // are dropped below.
  const bool changed = n != order_ || hasScope_[0] || hasScope_[1];
  order_ = n;
  positionValid_ = false;
  hasScope_[0] = hasScope_[1] = false;
  if (changed) notify(NotifyViewChange);
  return true;
}

// An empty name selects the natural order. An unknown one must fail here, since setOrder(0) would
// succeed and silently drop the order.
bool Table::setOrder(std::string_view name) {
  if (name.empty()) return setOrder(0);
  int n = orderNumber(name);
  return n > 0 && setOrder(n);
}

std::string Table::indexPath(int n) const {
  if (n < 0) n = order_;
  if (n <= 0 || n > static_cast<int>(tags_.size())) return structural() ? structural()->path() : std::string();
  return tags_[n - 1].index->path();
}

// Built from record_, so it reflects field changes not yet flushed, whereas orderKeyNo works from
// original_.
std::string Table::orderKeyVal() {
  const TagState* t = current();
  if (!t || !t->expr || eof_) return std::string();
  std::string out;
  t->expr->evaluate(record_.data(), out);
  return out;
}

// Arguments are checked before any file is touched. Later failures arrive as TableError and become
// false with the text in error; on success the new tag is the controlling order.
bool Table::createOrder(const std::string& tagName, const std::string& indexFile, const std::string& expression,
                        bool unique, std::string* error, const std::function<void()>& progress, uint32_t step) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (!dbf_) return fail("the table is closed");
  if (mode_ == OpenMode::ReadOnly) return fail(fileName(dbf_->path()) + ": the table is open read-only");
  std::string name = tagName;
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (name.empty() || name.size() > 10 ||
      std::any_of(name.begin(), name.end(), [](char c) { return !std::isalnum((unsigned char)c) && c != '_'; }))
    return fail("\"" + tagName + "\" is not a valid tag name (1 to 10 letters, digits or _)");
  std::string why;
  auto expr = KeyExpression::compile(expression, dbf_->fields(), &why);
  if (!expr) return fail(why);
  if (expr->length() <= 0 || expr->length() > 240)
    return fail("the key expression " + expression + " gives keys of " + std::to_string(expr->length()) +
                " bytes; an index key holds 1 to 240");
  try {
    // The tag is built from the records in the file, so a change still in the buffer has to be
    // there first.
    flush();
    bringIndexUpToDate();
    CdxIndex* target = nullptr;
    const bool structuralTag = isStructuralPath(indexFile);
    // Another handle keeps the structural index up to date only with the tags it found at
    // open, and the index flag moves the lock offsets: changing either needs the table to
    // itself.
    if (structuralTag) requireSoleUse("adding an index tag");
    // Gives sole use back on each way out, exceptions included.
    struct Release {
      Table* t;
      bool active;
      ~Release() {
        if (active) t->releaseSoleUse();
      }
    } release{this, structuralTag};
    if (structuralTag) {
      if (!structural()) {
        std::string path = companionName(dbf_->path(), ".cdx");
        std::string stale = findFileNoCase(path);
        if (!stale.empty()) std::remove(stale.c_str());
        // The new index is on the disk with its folder entry before the table says it has one.
        auto created = CdxIndex::create(path);
        // The flag decides the lock offsets: this handle's locks move with it (nobody else
        // has the table open).
        std::set<uint32_t> held;
        // Swapping empties locks_, so that only the locks really taken again at the new offsets
        // are entered in it below.
        held.swap(locks_);
        bool hadTable = tableLocked_;
        // The batch's own lock needs separate handling only when neither the table lock nor locks_
        // covers it. With locks_ {7} and batchHold_ 101, both 7 and 101 are released and retaken.
        const bool batchHeld = batchHold_ != 0 && !hadTable && !held.count(batchHold_);
        for (uint32_t r : held) dbf_->unlockRecord(r);
        if (batchHeld) dbf_->unlockRecord(batchHold_);
        if (hadTable) dbf_->unlockTable();
        tableLocked_ = false;
        // Must come after the unlocks and before the new locks: once the flag is set, an unlock
        // would work on the new offsets and leave the old bytes held.
        dbf_->setStructuralIndex();
        for (uint32_t r : held)
          if (dbf_->lockRecord(r)) locks_.insert(r);
        if (batchHeld && !dbf_->lockRecord(batchHold_)) batchHold_ = 0;
        if (hadTable) tableLocked_ = dbf_->lockTable();
        // The structural index goes to the front: closeIndexes keeps just the first entry and
        // openIndex replaces indexes_[0].
        indexes_.insert(indexes_.begin(), std::move(created));
      }
      target = structural();
    } else {
      std::string path = indexFile;
      // A name without an extension gets one: "names" becomes "names.cdx".
      if (baseWithoutExtension(fileName(path)) == fileName(path)) path += ".cdx";
      // A file this table already has open is used again instead of being opened a second time.
      for (auto& index : indexes_)
        if (isStructuralPath(index->path()) == false && findFileNoCase(path) == index->path()) target = index.get();
      if (!target) {
        std::string existing = findFileNoCase(path);
        indexes_.push_back(existing.empty() ? CdxIndex::create(path) : CdxIndex::open(existing, false));
        target = indexes_.back().get();
      }
    }
    TagInfo info;
    info.name = name;
    info.expression = expression;
    info.keyLength = static_cast<uint16_t>(expr->length());
    info.keyType = expr->keyType();
    info.unique = unique;
    int n = 0;
    {
      // A batch may be holding the index for its rewrites; that hold ends before this block takes
      // its own.
      releaseBatchIndex(false);
      // The tag appears and is filled in one update: no reader sees it empty.
      IndexUpdate update(*this);
      target->addTag(info);
      loadTags();
      // loadTags has rebuilt tags_, so the new tag's place is searched for. Comparing the index
      // too keeps a tag of the same name in another file from matching.
      for (size_t i = 0; i < tags_.size(); ++i)
        if (tags_[i].index == target && tags_[i].tag->info().name == name) n = static_cast<int>(i) + 1;
      if (n == 0) throw TableError(fileName(target->path()) + ": the new tag " + name + " cannot be found");
      buildTag(tags_[n - 1], progress, step);
    }
    order_ = n;
    hasScope_[0] = hasScope_[1] = false;
    positionValid_ = false;
    notify(NotifyViewChange);
  } catch (const TableError& e) {
    try {
      // Brings tags_ back in line with what the indexes hold after the failure. A second error is
      // swallowed so that the caller gets the first.
      loadTags();
    } catch (const TableError&) {
    }
    return fail(e.what());
  }
  return true;
}

void Table::requireSoleUse(const char* what) {
  if (!dbf_->lockPresence(true))
    throw TableError(fileName(dbf_->path()) + ": the table is open elsewhere; " + what +
                     " needs it to itself (close it everywhere else, or open it exclusively)");
}

void Table::releaseSoleUse() {
  // A table opened exclusively keeps its hold, which createOrder's release must not give up.
  if (mode_ != OpenMode::Exclusive) dbf_->lockPresence(false);
}

void Table::closeIndexes() {
  flush();
  if (structural()) {
    // The structural index stands first, so shrinking to one entry closes the others. The tags
    // point to their index, hence the reload right after.
    indexes_.resize(1);
  } else {
    indexes_.clear();
  }
  loadTags();
  order_ = 0;
  hasScope_[0] = hasScope_[1] = false;
  positionValid_ = false;
  notify(NotifyViewChange);
}

bool Table::openIndex(const std::string& path, std::string* error) {
  try {
    flush();
    std::string want = path;
    // A relative path starts at the table's folder: "names" beside /data/cust.dbf becomes
    // /data/names, then /data/names.cdx.
    if (!want.empty() && want[0] != '/') {
      size_t slash = dbf_->path().rfind('/');
      if (slash != std::string::npos) want = dbf_->path().substr(0, slash + 1) + want;
    }
    if (baseWithoutExtension(fileName(want)) == fileName(want)) want += ".cdx";
    std::string found = findFileNoCase(want);
    if (found.empty()) throw TableError(want + ": no such index file");
    if (isStructuralPath(found) && structural()) {
      indexes_[0] = CdxIndex::open(found, mode_ == OpenMode::ReadOnly);
    } else {
      bool open = false;
      for (auto& index : indexes_) open = open || index->path() == found;
      if (!open) indexes_.push_back(CdxIndex::open(found, mode_ == OpenMode::ReadOnly));
    }
    loadTags();
    size_t first = tags_.size();
    // Walking backwards leaves the lowest match: if the file's tags sit at 3 and 4, first ends as
    // 3 and order_ becomes 4. A file without tags leaves order 1, or 0 when there are no tags at
    // all.
    for (size_t i = tags_.size(); i-- > 0;)
      if (tags_[i].index->path() == found) first = i;
    order_ = first < tags_.size() ? static_cast<int>(first) + 1 : (tags_.empty() ? 0 : 1);
    positionValid_ = false;
    notify(NotifyViewChange);
    return true;
  } catch (const TableError& e) {
    if (error) *error = e.what();
    return false;
  }
}

void Table::reindex() {
  requireWritable();
  flush();
  // Records appended by a running batch are counted first, since buildTag reads no further than
  // the published count.
  if (batch_) dbf_->publishCount();
  if (indexes_.empty()) return;
  // The flag is cleared to learn whether taking the lock below did the rebuild itself, then merged
  // with its earlier value so no rebuild goes unnoticed.
  bool before = rebuilt_;
  rebuilt_ = false;
  releaseBatchIndex(false);
  {
    IndexUpdate update(*this, 0, false);
    // Taking the lock rebuilt them already when an update had been interrupted.
    if (!rebuilt_) rebuildLocked();
  }
  rebuilt_ = before || rebuilt_;
  positionValid_ = false;
}

void Table::buildTag(TagState& t, const std::function<void()>& progress, uint32_t step) {
  KeyRuns runs;
  // One tag is passed in, so its sorted keys are the first and only run. The caller must hold the
  // index update, as createOrder does.
  sortedKeys({&t}, 1, publishedCount(), 0, runs, progress ? &progress : nullptr, step);
  t.tag->rebuild(runs.runs()[0]);
}

void Table::dropStructuralIndex() {
  requireWritable();
  if (mode_ != OpenMode::Exclusive)
    throw TableError(fileName(dbf_->path()) + ": its index can be erased only while the table is open exclusively");
  flush();
  const CdxIndex* index = structural();
  // Copied before clear() destroys the index object that owns it.
  const std::string path = index ? index->path() : std::string();
  indexes_.clear();
  loadTags();
  order_ = 0;
  hasScope_[0] = hasScope_[1] = false;
  positionValid_ = false;
  // The table keeps its index flag: the lock offsets stay as they are, and a table left
  // without the file is refused at its next open rather than read without its index.
  if (!path.empty() && std::remove(path.c_str()) != 0) {
    // Saved at once, because building the message may overwrite errno.
    const int error = errno;
    throw TableError(fileName(path) + ": the index file cannot be erased (" + std::strerror(error) + ")", error);
  }
}

// Entries come in the tag's stored order with no scope or filter applied, and a descending tag is
// not reversed as in orderRecords. A negative n gives an empty list here.
std::vector<KeyEntry> Table::orderEntries(int n) {
  std::vector<KeyEntry> out;
  if (n <= 0 || n > static_cast<int>(tags_.size())) return out;
  bringIndexUpToDate();
  refreshFromDisk();
  tags_[n - 1].tag->forEach([&](const KeyEntry& e) {
    out.push_back(e);
    return true;
  });
  return out;
}

// ---------------------------------------------------------------- scopes and filters

void Table::setScope(int which, const Value& value) {
  if (which < 0 || which > 1) return;
  const TagState* t = current();
  if (!t) return;
  // The scope is kept as key bytes made for the current tag, which is why setOrder drops both
  // scopes and why scope() returns those bytes, not the value given here.
  std::string bytes = seekBytes(value, *t);
  const bool changed = !hasScope_[which] || bytes != scope_[which];
  scope_[which] = std::move(bytes);
  hasScope_[which] = true;
  positionValid_ = false;
  if (changed) notify(NotifyViewChange);
}

void Table::clearScope(int which) {
  if (which < 0 || which > 1) return;
  const bool changed = hasScope_[which];
  hasScope_[which] = false;
  scope_[which].clear();
  if (changed) notify(NotifyViewChange);
}

Value Table::scope(int which) const {
  if (which < 0 || which > 1 || !hasScope_[which]) return Value();
  return scope_[which];
}

void Table::setFilter(std::function<bool()> filter, std::string text, std::function<bool(uint32_t)> recordTest) {
  filter_ = std::move(filter);
  recordTest_ = std::move(recordTest);
  filterText_ = std::move(text);
  // Two filter functions cannot be compared, so each call counts as a change, while clearFilter
  // announces one only if a filter was set.
  ++filterChanges_;
  notify(NotifyViewChange);
}

void Table::clearFilter() {
  const bool changed = filter_ != nullptr;
  filter_ = nullptr;
  recordTest_ = nullptr;
  filterText_.clear();
  if (!changed) return;
  ++filterChanges_;
  notify(NotifyViewChange);
}

bool Table::inScope(std::string_view key) const {
  const TagState* t = current();
  if (!t) return true;
  bool desc = t->tag->info().descending;
  // For a descending tag the bounds are picked crosswise and then swapped back, so lo is scope 0
  // and hi is scope 1 in both directions, as scopeRange has it.
  const std::string* lo = hasScope_[desc ? 1 : 0] ? &scope_[desc ? 1 : 0] : nullptr;
  const std::string* hi = hasScope_[desc ? 0 : 1] ? &scope_[desc ? 0 : 1] : nullptr;
  if (desc) std::swap(lo, hi);
  if (lo && comparePrefix(key, *lo) < 0) return false;
  // Both ends are inclusive by prefix: with scopes "B" and "D", the key "DAVIS" compares equal to
  // "D" and stays in, while "EVANS" falls out.
  if (hi && comparePrefix(key, *hi) > 0) return false;
  return true;
}

}  // namespace xbase
