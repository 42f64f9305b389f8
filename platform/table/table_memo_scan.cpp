// Records and memo text of one open table in bulk: the records read in large pieces, the
// memo file read in the order its memos lie, and word search over it; and the memo blocks of
// rows a killed writer left past the count.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>

#include "platform/runtime/runtime_settings.h"
#include "platform/table/run_shares.h"
#include "platform/runtime/scratch_memory.h"
#include "platform/table/table.h"
#include "platform/table/table_error.h"
#include "platform/table/table_names.h"
#include "platform/table/text_finder.h"

namespace xbase {

namespace {

// The records read at once in a bulk read: about 112 KiB, below the size the allocator gives
// a mapping of its own, so that the buffers that follow (the memo file's window) reuse its
// pages.
size_t chunkRecords(const DbfFile& dbf) { return std::max<size_t>(1, (112 << 10) / dbf.recordLength()); }

// Calls visit(recno, record) for records `first` to `last` (those the file holds), read in
// chunks into `chunk` (room for chunkRecords records), or into a buffer of its own.
template <class Visit>
void forEachRecord(const DbfFile& dbf, uint32_t first, uint32_t last, Visit visit, char* chunk = nullptr) {
  const size_t reclen = dbf.recordLength();
  const uint32_t perChunk = uint32_t(chunkRecords(dbf));
  std::unique_ptr<char[]> own;
  if (!chunk) {
    own.reset(new char[size_t(perChunk) * reclen]);
    chunk = own.get();
  }
  for (uint32_t at = first; at <= last;) {
    uint32_t want = std::min(perChunk, last - at + 1);
    uint32_t got = dbf.readRecords(at, want, chunk);
    for (uint32_t k = 0; k < got; ++k) visit(at + k, chunk + size_t(k) * reclen);
    if (got < want) break;  // the file ends before its count: the missing records hold nothing
    at += want;
  }
}

// How many records a bulk read goes through: a damaged count is not taken at its word, only
// records the file holds are read.
uint32_t readableRecords(const DbfFile& dbf) {
  return dbf.holdsRecords(dbf.recordCount()) ? dbf.recordCount() : std::min(dbf.recordCount(), dbf.recordsPresent());
}

}  // namespace

void Table::readInPieces(const std::function<void(uint32_t recno, const char* record)>& visit) {
  forEachRecord(*dbf_, 1, readableRecords(*dbf_), visit);
}

void Table::scanRecords(const std::function<void(uint32_t recno, std::string_view record)>& visit) {
  if (!dbf_) throw TableError("the table is closed");
  flush();
  dbf_->refresh();
  const bool hideDeleted = runtime::deletedHidden();
  const size_t reclen = dbf_->recordLength();
  readInPieces([&](uint32_t recno, const char* rec) {
    if (!(hideDeleted && rec[0] == '*')) visit(recno, std::string_view(rec, reclen));
  });
}

void Table::scanMemos(int field, const std::function<void(uint32_t recno, std::string_view text)>& visit) {
  scanMemos(field, false, visit);
}

void Table::scanMemos(int field, bool onlyShown,
                      const std::function<void(uint32_t recno, std::string_view text)>& visit) {
  scanMemosIn(field, onlyShown, visit, 1);
}

void Table::scanMemosIn(int field, bool onlyShown,
                        const std::function<void(uint32_t recno, std::string_view text)>& visit, unsigned threads) {
  if (!dbf_) throw TableError("the table is closed");
  const FieldList& fields = dbf_->fields();
  if (field < 0 || field >= int(fields.size()) || fields[size_t(field)].type != 'M')
    throw TableError(table_names::fileName(dbf_->path()) + ": field number " + std::to_string(field + 1) +
                     " is no memo field");
  flush();
  if (!fpt_) return;
  dbf_->refresh();
  const bool hideDeleted = onlyShown && runtime::deletedHidden();
  const FieldInfo& fi = fields[size_t(field)];
  // The records' memo pointers and deletion marks, in scratch memory (on a huge page where
  // the system offers them: fresh small pages cost a fault each). A large table is read by
  // several threads, each a run of neighbouring records into a place of its own, then closed
  // up in record order.
  runtime::ScratchMemory refMemory, chunks;
  const uint32_t count = readableRecords(*dbf_);
  auto* refs = reinterpret_cast<FptFile::Ref*>(refMemory.reserve(sizeof(FptFile::Ref) * std::max<size_t>(1, count)));
  const unsigned shares = std::min(threads, readerThreads(uint64_t(count) * dbf_->recordLength()));
  const size_t chunkBytes = chunkRecords(*dbf_) * dbf_->recordLength();
  if (shares > 1) chunks.reserve(chunkBytes * shares);
  std::vector<size_t> foundBy(shares, 0);
  auto firstOf = [&](unsigned s) { return uint32_t(uint64_t(count) * s / shares) + 1; };
  runShares(shares, [&](unsigned s) {
    FptFile::Ref* out = refs + (firstOf(s) - 1);
    size_t& n = foundBy[s];
    forEachRecord(
        *dbf_, firstOf(s), firstOf(s + 1) - 1,
        [&](uint32_t recno, const char* rec) {
          if (hideDeleted && rec[0] == '*') return;
          if (const uint32_t block = fi.memoBlock(rec)) out[n++] = FptFile::Ref{block, recno};
        },
        shares > 1 ? reinterpret_cast<char*>(chunks.data()) + chunkBytes * s : nullptr);
  });
  size_t found = foundBy[0];
  for (unsigned s = 1; s < shares; ++s) {
    std::memmove(refs + found, refs + (firstOf(s) - 1), foundBy[s] * sizeof(FptFile::Ref));
    found += foundBy[s];
  }
  // The memo file reads them in one pass, front to back, in whatever order they come.
  std::vector<FptFile::Ref> cleared;
  fpt_->readMany(std::span<const FptFile::Ref>(refs, found), visit, &cleared, threads);
  // Memos whose blocks were cleared after their pointers were read: another handle replaced
  // them meanwhile, and the record points to the new memo now. A record that still points to
  // a cleared block has lost its memo, which read() reports.
  // A record past the count is gone (the table emptied meanwhile) and is passed over.
  std::string rec(dbf_->recordLength(), ' ');
  for (const FptFile::Ref& ref : cleared) {
    dbf_->refresh();
    if (ref.tag > dbf_->recordCount()) continue;
    dbf_->readRecord(ref.tag, rec.data());
    const uint32_t now = fi.memoBlock(rec.data());
    if (now == 0 || (hideDeleted && rec[0] == '*')) continue;
    std::string text;
    try {
      text = fpt_->read(now);
    } catch (const TableError&) {
      dbf_->refresh();
      if (ref.tag > dbf_->recordCount()) continue;
      throw;
    }
    visit(ref.tag, text);
  }
}

std::vector<uint32_t> Table::searchMemos(int field, std::string_view word, bool ignoreCase) {
  const TextFinder finder(word, ignoreCase);
  return findMemos(field, [&](std::string_view text) { return finder.foundIn(text); });
}

std::vector<uint32_t> Table::findMemos(int field, const std::function<bool(std::string_view text)>& holds) {
  if (!dbf_) throw TableError("the table is closed");
  flush();
  dbf_->refresh();
  // A count larger than the records the file holds is damage, reported as a walk reports it
  // (the first missing record), before anything is sized by it.
  const uint32_t readable = readableRecords(*dbf_);
  if (readable < dbf_->recordCount())
    throw TableError(table_names::fileName(dbf_->path()) + ": record " + std::to_string(readable + 1) +
                     " is missing: the file ends before it although the header counts " +
                     std::to_string(dbf_->recordCount()) + " records");
  // The memos come in the order they lie in the memo file, from several threads: the hits are
  // marked by record number, one bit each set atomically, and read out in record order
  // without a sort. Records another writer appended since the count was read go aside.
  std::vector<uint64_t> marked(size_t(readable) / 64 + 1, 0);
  std::mutex lateLock;
  std::vector<uint32_t> late;
  scanMemosIn(
      field, true,
      [&](uint32_t recno, std::string_view text) {
        if (!holds(text)) return;
        if (recno / 64 < marked.size()) {
          std::atomic_ref<uint64_t>(marked[recno / 64])
              .fetch_or(uint64_t(1) << (recno % 64), std::memory_order_relaxed);
        } else {
          std::lock_guard<std::mutex> hold(lateLock);
          late.push_back(recno);
        }
      },
      std::numeric_limits<unsigned>::max());  // as many threads as the memo file is worth
  size_t count = late.size();
  for (uint64_t word : marked) count += size_t(__builtin_popcountll(word));
  std::vector<uint32_t> hits;
  hits.reserve(count);
  for (size_t w = 0; w < marked.size(); ++w)
    for (uint64_t bits = marked[w]; bits != 0; bits &= bits - 1)
      hits.push_back(uint32_t(w * 64 + size_t(__builtin_ctzll(bits))));
  std::sort(late.begin(), late.end());
  late.erase(std::unique(late.begin(), late.end()), late.end());
  hits.insert(hits.end(), late.begin(), late.end());
  return hits;
}

}  // namespace xbase

namespace xbase {

void Table::dropStrayRows() {
  std::string stray;
  const uint32_t rows = dbf_->cutStrayRows(fpt_ ? &stray : nullptr);
  if (rows == 0 || !fpt_) return;
  const FieldList& fields = dbf_->fields();
  const size_t reclen = dbf_->recordLength();
  std::vector<uint32_t> blocks;
  auto memoBlocks = [&](const char* rec, auto take) {
    for (const FieldInfo& fi : fields)
      if (fi.type == 'M')
        if (const uint32_t block = fi.memoBlock(rec)) take(block);
  };
  for (uint32_t r = 0; r < rows; ++r)
    memoBlocks(stray.data() + size_t(r) * reclen, [&](uint32_t b) { blocks.push_back(b); });
  if (blocks.empty()) return;
  std::sort(blocks.begin(), blocks.end());
  blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
  // A row past the count may repeat a counted one (a program that packs a table moves rows
  // down before it cuts the file): blocks a counted record points to stay.
  std::vector<bool> used(blocks.size(), false);
  forEachRecord(*dbf_, 1, dbf_->recordCount(), [&](uint32_t, const char* rec) {
    memoBlocks(rec, [&](uint32_t b) {
      auto it = std::lower_bound(blocks.begin(), blocks.end(), b);
      if (it != blocks.end() && *it == b) used[size_t(it - blocks.begin())] = true;
    });
  });
  std::vector<FptFile::Extent> extents;
  for (size_t i = 0; i < blocks.size(); ++i)
    if (!used[i]) extents.push_back(fpt_->extentOf(blocks[i]));
  if (extents.empty()) return;
  // The cut reaches the disk before the blocks are cleared: the rows never point to them again.
  dbf_->sync();
  fpt_->clear(extents);
}

}  // namespace xbase
