#include "platform/table/fpt_file.h"

#include <cstring>

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/table/byte_order.h"
#include "platform/table/mapping_guard.h"
#include "platform/table/run_shares.h"
#include "platform/runtime/scratch_memory.h"
#include "platform/table/table_error.h"
#include "platform/table/table_names.h"

namespace xbase {

namespace {

using table_names::fileName;

constexpr uint64_t kHeaderSize = 512;
constexpr uint64_t kBlockHeaderSize = 8;
constexpr uint32_t kTypePicture = 0;
constexpr uint32_t kTypeText = 1;
// Bulk reads of the memo file go in pieces of this size: large enough for few system calls,
// and with the margin below the size the allocator gives a mapping of its own, so that the
// window reuses the pages of the records' buffer freed before it (in a fresh process a page
// touched for the first time costs more here than copying it).
constexpr size_t kReadWindow = 112 << 10;
// Read past each piece, for the memos that start in it and end after it.
constexpr size_t kReadMargin = 8 << 10;
// The heads of memos to clear that lie within this span are read together.
constexpr uint64_t kClearReadWindow = 64 << 10;
// The most zeros written at once.
constexpr uint64_t kClearWriteMost = 1 << 20;
// How far past the end of the file the next free block may lie: a writer of another engine that
// moves it before it writes the memo, and dies in between, leaves that memo's length.
constexpr uint64_t kMostPastTheEnd = uint64_t(16) << 20;
// New memos of a writer go to a run of blocks it takes ahead under the allocation locks, so that
// most memos need neither the locks nor a look at the file: four lock calls each otherwise. A
// run left by a writer killed before it gave the rest back stays unused (the header's next free
// block then lies past the end of the file by at most this, as it does after another engine's
// writer dies between moving it and writing its memo).
constexpr uint64_t kAheadBytes = 64 << 10;
// Held while blocks are allocated, so two handles never receive the same blocks: our byte, and
// byte 0, which the other engines of the format lock for the same purpose. Each engine waits
// only for its own byte, so we take both, always byte 0 first, so that two of ours never each
// hold one while waiting for the other.
constexpr uint64_t kAllocationLock = 0x7FFFFFFE;
constexpr uint64_t kOtherEnginesAllocationLock = 0;

class AllocationLock {
 public:
  explicit AllocationLock(FileHandle& file) : file_(file) {
    file_.lock(kOtherEnginesAllocationLock, 1, true, true);
    try {
      file_.lock(kAllocationLock, 1, true, true);
    } catch (...) {
      file_.unlock(kOtherEnginesAllocationLock, 1);
      throw;
    }
  }
  ~AllocationLock() {
    file_.unlock(kAllocationLock, 1);
    file_.unlock(kOtherEnginesAllocationLock, 1);
  }
  AllocationLock(const AllocationLock&) = delete;
  AllocationLock& operator=(const AllocationLock&) = delete;

 private:
  FileHandle& file_;
};

std::vector<uint8_t> freshHeader(uint32_t nextFree, uint16_t blockSize) {
  std::vector<uint8_t> h(kHeaderSize, 0);
  putBE32(&h[0], nextFree);
  putBE16(&h[6], blockSize);
  return h;
}

}  // namespace

uint32_t FptFile::firstBlock() const { return static_cast<uint32_t>((kHeaderSize + blockSize_ - 1) / blockSize_); }

uint64_t FptFile::blocksFor(uint64_t memoLength) const {
  return (kBlockHeaderSize + memoLength + blockSize_ - 1) / blockSize_;
}

std::unique_ptr<FptFile> FptFile::create(const std::string& path, uint16_t blockSize) {
  if (blockSize == 0) throw TableError(fileName(path) + ": a memo file needs a block size above 0");
  std::unique_ptr<FptFile> fpt(new FptFile);
  fpt->blockSize_ = blockSize;
  std::vector<uint8_t> header = freshHeader(fpt->firstBlock(), blockSize);
  fpt->file_ = FileHandle::createBeside(path);
  try {
    fpt->file_.write(0, header.data(), header.size());
    fpt->file_.sync();
    fpt->file_.renameTo(path);
    syncFolderOf(path);
  } catch (...) {
    std::string written = fpt->file_.path();
    fpt->file_.close();
    ::unlink(written.c_str());
    throw;
  }
  fpt->header_.attach(fpt->file_);
  fpt->blocks_.attach(fpt->file_);
  return fpt;
}

std::unique_ptr<FptFile> FptFile::open(const std::string& path, bool readOnly) {
  std::unique_ptr<FptFile> fpt(new FptFile);
  fpt->file_ = FileHandle::open(path, readOnly ? FileHandle::Mode::ReadOnly : FileHandle::Mode::ReadWrite);
  uint8_t header[8];
  const uint64_t size = fpt->file_.size();
  if (size < kHeaderSize || fpt->file_.readSome(0, header, sizeof header) < sizeof header) {
    throw TableError(fileName(path) + ": the memo file header is truncated (the file has " + std::to_string(size) +
                     " bytes, the header needs " + std::to_string(kHeaderSize) + ")");
  }
  fpt->blockSize_ = getBE16(&header[6]);
  if (fpt->blockSize_ == 0) throw TableError(fileName(path) + ": the memo file header gives a block size of 0");
  // A next-free block inside the header is damage too, but it only matters to writers: the
  // memos stay readable, and write() refuses to allocate.
  fpt->header_.attach(fpt->file_);
  fpt->blocks_.attach(fpt->file_);
  return fpt;
}

uint32_t FptFile::readNextFree() const { return header_.loadBE32(0); }

uint32_t FptFile::checkedLength(uint32_t block, const uint8_t* head, uint64_t fileSize) const {
  auto where = [&] { return fileName(path()) + ": the memo at block " + std::to_string(block); };
  const uint32_t type = getBE32(&head[0]);
  const uint32_t length = getBE32(&head[4]);
  if (type == kTypePicture && length == 0) {
    // A block header of zeros is what a lost write or a cut leaves behind, not an empty memo
    // (an empty memo is block 0).
    throw TableError(where() + " has a blank block header: the memo is lost");
  }
  if (type != kTypeText && type != kTypePicture) {
    throw TableError(where() + " has block type " + std::to_string(type) + ", which holds no memo");
  }
  const uint64_t offset = uint64_t(block) * blockSize_;
  if (offset + kBlockHeaderSize + length > fileSize) {
    throw TableError(where() + " says it holds " + std::to_string(length) +
                     " bytes, which runs past the end of the file (" + std::to_string(fileSize) + " bytes)");
  }
  return length;
}

std::string FptFile::read(uint32_t block) const {
  if (block == 0) return std::string();
  auto where = [&] { return fileName(path()) + ": the memo at block " + std::to_string(block); };
  if (block < firstBlock()) throw TableError(where() + " lies inside the file's header");
  const uint64_t offset = uint64_t(block) * blockSize_;
  if (std::string text; readMapped(block, offset, text)) return text;
  // Most memos are short: one read brings the block header and the text together.
  char first[1024];
  const size_t got = file_.readSome(offset, first, sizeof first);
  if (got < kBlockHeaderSize) {
    throw TableError(where() + " lies beyond the end of the file (" + std::to_string(file_.size()) + " bytes)");
  }
  const size_t inFirst = got - kBlockHeaderSize;
  // What the first read holds needs no look at the file's size: it is there. A longer memo is
  // checked against the size before anything is allocated for it.
  const uint64_t size = getBE32(&first[4]) <= inFirst ? offset + got : file_.size();
  const uint32_t length = checkedLength(block, reinterpret_cast<const uint8_t*>(first), size);
  // The memo a record shows is the one it gives up when its new text is written: what it needs
  // for that is kept, so that the writing reads nothing again.
  lastRead_ = Extent{block, 0, length, digestOf(first + kBlockHeaderSize, std::min<size_t>(length, inFirst))};
  if (length <= inFirst) return std::string(first + kBlockHeaderSize, length);
  std::string data(length, '\0');
  std::memcpy(data.data(), first + kBlockHeaderSize, inFirst);
  file_.readExact(offset + kBlockHeaderSize + inFirst, data.data() + inFirst, length - inFirst);
  return data;
}

bool FptFile::readMapped(uint32_t block, uint64_t offset, std::string& text) const {
  // A text memo the mapping holds whole is read from it without a system call. Anything else
  // goes to the file, which reports what is wrong: a header or text with zeros where a file
  // cut short inside its last page would show them, a memo past the size this handle knows.
  uint8_t head[kBlockHeaderSize];
  if (!blocks_.tryLoad(offset, head, sizeof head) || getBE32(&head[0]) != kTypeText) return false;
  const uint32_t length = getBE32(&head[4]);
  // A long memo is read sooner by the file handle than page by page through the mapping's
  // faults.
  constexpr uint32_t kMostMapped = 64 << 10;
  if (length > kMostMapped || offset + kBlockHeaderSize + length > blocks_.fileSize()) return false;
  text.resize(length);
  if (!blocks_.tryLoad(offset + kBlockHeaderSize, text.data(), length) || std::memchr(text.data(), 0, length)) {
    text.clear();
    return false;
  }
  lastRead_ = Extent{block, 0, length, digestOf(text.data(), length)};
  return true;
}

void FptFile::readMany(std::span<const Ref> refs, const std::function<void(uint32_t tag, std::string_view text)>& visit,
                       std::vector<Ref>* cleared, unsigned threads) const {
  if (refs.empty()) return;
  const uint64_t size = file_.size();
  auto where = [&](uint32_t block) { return fileName(path()) + ": the memo at block " + std::to_string(block); };
  for (const Ref& ref : refs) {
    if (ref.block != 0 && ref.block < firstBlock())
      throw TableError(where(ref.block) + " lies inside the file's header");
    if (uint64_t(ref.block) * blockSize_ + kBlockHeaderSize > size)
      throw TableError(where(ref.block) + " lies beyond the end of the file (" + std::to_string(size) + " bytes)");
  }
  // The file is read front to back in pieces, each once, and every memo that starts in a
  // piece is taken from it: the refs are grouped by their piece in one counting pass (in
  // their own order within it), which costs less than sorting them by block. A piece is read
  // with a margin past its end, for the memos that start in it and end after it.
  const uint64_t pieces = (size + kReadWindow - 1) / kReadWindow;
  std::vector<uint32_t> firstOf(size_t(pieces) + 1, 0);
  auto pieceOf = [&](const Ref& ref) { return size_t(uint64_t(ref.block) * blockSize_ / kReadWindow); };
  // Refs that come grouped already (memos written in record order, as appends write them) are
  // used as they are: a copy of them would cost its memory's first touch, which on a virtual
  // machine costs more than the scan of the memos it points to.
  bool inOrder = true;
  size_t last = 0;
  for (const Ref& ref : refs) {
    if (ref.block == 0) {
      inOrder = false;
      continue;
    }
    const size_t piece = pieceOf(ref);
    inOrder = inOrder && piece >= last;
    last = piece;
    ++firstOf[piece + 1];
  }
  for (size_t p = 0; p < pieces; ++p) firstOf[p + 1] += firstOf[p];
  runtime::ScratchMemory regroupedMemory;
  std::span<const Ref> grouped = refs;
  if (!inOrder) {
    auto* regrouped = reinterpret_cast<Ref*>(regroupedMemory.reserve(sizeof(Ref) * firstOf[size_t(pieces)]));
    std::vector<uint32_t> next(firstOf.begin(), firstOf.end() - 1);
    for (const Ref& ref : refs)
      if (ref.block != 0) regrouped[next[pieceOf(ref)]++] = ref;
    grouped = std::span<const Ref>(regrouped, firstOf[size_t(pieces)]);
  }
  threads = unsigned(std::clamp<uint64_t>(std::min(threads, readerThreads(size)), 1, pieces));
  // The windows the pieces are read into, one for each thread, left uninitialised (every
  // byte used is read into it first). Fresh memory costs a fault for each small page it is
  // first touched in: one window comes from the heap, where it reuses the pages of the
  // records' buffer freed before it; several come in one piece, on a huge page where the
  // system offers them.
  constexpr size_t kWindow = kReadWindow + kReadMargin;
  std::unique_ptr<char[]> oneWindow;
  runtime::ScratchMemory manyWindows;
  char* const windows = threads == 1 ? (oneWindow.reset(new char[kWindow]), oneWindow.get())
                                     : reinterpret_cast<char*>(manyWindows.reserve(kWindow * threads));
  // Pieces [from, to), each read once into a window of the caller's own.
  auto readPieces = [&](size_t from, size_t to, char* window, std::vector<Ref>* clearedHere) {
    std::string large;
    for (size_t p = from; p < to; ++p) {
      if (firstOf[p] == firstOf[p + 1]) continue;
      const uint64_t windowStart = uint64_t(p) * kReadWindow;
      const size_t want = size_t(std::min<uint64_t>(kReadWindow + kReadMargin, size - windowStart));
      const uint64_t windowEnd = windowStart + file_.readSome(windowStart, window, want);
      for (uint32_t i = firstOf[p]; i < firstOf[p + 1]; ++i) {
        const Ref& ref = grouped[i];
        const uint64_t offset = uint64_t(ref.block) * blockSize_;
        if (offset + kBlockHeaderSize > windowEnd)
          throw TableError(where(ref.block) + " lies beyond the end of the file");
        const char* head = window + (offset - windowStart);
        if (clearedHere && std::all_of(head, head + kBlockHeaderSize, [](char c) { return c == 0; })) {
          clearedHere->push_back(ref);
          continue;
        }
        const uint32_t length = checkedLength(ref.block, reinterpret_cast<const uint8_t*>(head), size);
        if (offset + kBlockHeaderSize + length <= windowEnd) {
          visit(ref.tag, std::string_view(head + kBlockHeaderSize, length));
          continue;
        }
        // A memo that runs past the piece's margin is read on its own.
        large.resize(length);
        file_.readExact(offset + kBlockHeaderSize, large.data(), length);
        visit(ref.tag, large);
      }
    }
  };
  auto windowOf = [&](unsigned t) { return windows + kWindow * t; };
  if (threads == 1) {
    readPieces(0, size_t(pieces), windowOf(0), cleared);
    return;
  }
  // Each thread reads a run of neighbouring pieces, so that the file is still read front to
  // back within each; the cleared refs each met are put together in the pieces' order.
  std::vector<std::vector<Ref>> clearedBy(threads);
  runShares(threads, [&](unsigned t) {
    readPieces(size_t(pieces * t / threads), size_t(pieces * (t + 1) / threads), windowOf(t),
               cleared ? &clearedBy[t] : nullptr);
  });
  if (cleared)
    for (const std::vector<Ref>& share : clearedBy) cleared->insert(cleared->end(), share.begin(), share.end());
}

uint64_t FptFile::measure() const {
  const uint64_t size = file_.size();
  if (size < kHeaderSize)
    throwCutShort(path(), "it has " + std::to_string(size) + " bytes, its header needs " + std::to_string(kHeaderSize));
  blocks_.setFileSize(size);
  return size;
}

FptFile::Extent FptFile::extentOf(uint32_t block) const {
  Extent e{block, 0, 0, 0};
  if (block < firstBlock()) return e;
  if (lastRead_.block == block) {
    e = lastRead_;
    const uint64_t blocks = blocksFor(e.length);
    if (block + blocks <= readNextFree()) e.blocks = uint32_t(blocks);
    return e;
  }
  const uint64_t offset = uint64_t(block) * blockSize_;
  uint8_t head[kBlockHeaderSize];
  uint64_t size = blocks_.fileSize();
  const bool mapped = blocks_.load(offset, head, sizeof head);
  // The mapping knows the file as this handle last measured it; another handle may have
  // written past that since.
  if (!mapped || offset + kBlockHeaderSize + getBE32(&head[4]) > size) {
    size = file_.size();
    if (offset + kBlockHeaderSize > size) return e;
    if (!mapped) file_.readExact(offset, head, sizeof head);
  }
  try {
    e.length = checkedLength(block, head, size);
  } catch (const TableError&) {
    return e;
  }
  const uint64_t blocks = blocksFor(e.length);
  // Blocks at or past next-free belong to the next allocation, whatever the record says.
  if (block + blocks > readNextFree()) return e;
  e.blocks = uint32_t(blocks);
  e.print = digest(block, e.length);
  return e;
}

uint64_t FptFile::digestOf(const char* bytes, size_t n) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (size_t i = 0; i < std::min(n, kDigested); ++i) h = (h ^ uint8_t(bytes[i])) * 1099511628211ull;
  return h;
}

uint64_t FptFile::digest(uint32_t block, uint32_t length) const {
  char bytes[kDigested];
  const size_t n = std::min<size_t>(length, kDigested);
  const uint64_t offset = uint64_t(block) * blockSize_ + kBlockHeaderSize;
  if (!blocks_.load(offset, bytes, n) && file_.readSome(offset, bytes, n) != n) return 0;
  return digestOf(bytes, n);
}

void FptFile::writeMemo(uint32_t block, std::string_view data, uint64_t blocks) {
  if (lastRead_.block == block) lastRead_ = Extent{};
  if (aheadLast_.block == block)
    aheadLast_ = Extent{block, uint32_t(blocks), uint32_t(data.size()), digestOf(data.data(), data.size())};
  // Block header, data and padding in one write: a memo is never seen half-written.
  std::vector<char> out(blocks * blockSize_, '\0');
  putBE32(&out[0], kTypeText);
  putBE32(&out[4], static_cast<uint32_t>(data.size()));
  std::copy(data.begin(), data.end(), out.begin() + kBlockHeaderSize);
  file_.write(uint64_t(block) * blockSize_, out.data(), out.size());
  unflushed_ = true;
}

uint32_t FptFile::write(std::string_view data, uint32_t oldBlock) {
  if (!file_.writable()) throw TableError(fileName(path()) + ": is open read-only, no memo can be written");
  if (data.empty()) return 0;
  if (data.size() > UINT32_MAX - kBlockHeaderSize) {
    throw TableError(fileName(path()) + ": a memo of " + std::to_string(data.size()) + " bytes is too long");
  }
  const uint64_t needed = blocksFor(data.size());

  if (oldBlock != 0) {
    // The whole old extent is rewritten, so a shorter memo leaves none of the old bytes behind.
    const uint64_t capacity = reusableBlocks(oldBlock);
    // A write the system splits at a page boundary can be cut short by a killed process, so
    // a memo is rewritten in place only when its extent lies within one 4 KiB page; otherwise
    // it moves, and the record keeps pointing at the intact old memo until it is written.
    const uint64_t first = uint64_t(oldBlock) * blockSize_;
    const uint64_t last = first + capacity * blockSize_ - 1;
    const bool onePage = first / 4096 == last / 4096;
    if (capacity > 0 && needed <= capacity && onePage) {
      writeMemo(oldBlock, data, capacity);
      return oldBlock;
    }
  }

  return allocate(data, false);
}

bool FptFile::aheadStillOurs() const {
  if (aheadLast_.block == 0) return false;
  char head[kBlockHeaderSize + kDigested];
  const size_t n = kBlockHeaderSize + std::min<size_t>(aheadLast_.length, kDigested);
  const uint64_t offset = uint64_t(aheadLast_.block) * blockSize_;
  if (!blocks_.tryLoad(offset, head, n) && file_.readSome(offset, head, n) != n) return false;
  const uint8_t* h = reinterpret_cast<const uint8_t*>(head);
  return getBE32(&h[0]) == kTypeText && getBE32(&h[4]) == aheadLast_.length &&
         digestOf(head + kBlockHeaderSize, n - kBlockHeaderSize) == aheadLast_.print;
}

void FptFile::dropAhead() {
  aheadNext_ = aheadEnd_ = 0;
  aheadLast_ = Extent{};
}

uint32_t FptFile::storeAhead(std::string_view data, bool durable) {
  const uint64_t needed = blocksFor(data.size());
  if (aheadNext_ == 0 || aheadNext_ + needed > aheadEnd_) return 0;
  // The run is this handle's while the header's next free block lies at or past its end and
  // the last memo written into it is still there: another handle that emptied the file and
  // filled it again past the run would have put its own memos there.
  if (readNextFree() < aheadEnd_ || !aheadStillOurs()) {
    dropAhead();
    return 0;
  }
  const uint32_t block = aheadNext_;
  aheadLast_.block = block;
  writeMemo(block, data, needed);
  aheadNext_ = uint32_t(block + needed);
  const uint64_t end = uint64_t(aheadNext_) * blockSize_;
  if (end > blocks_.fileSize()) blocks_.setFileSize(end);
  if (durable) sync();
  return block;
}

void FptFile::giveBackUnused() noexcept {
  if (aheadNext_ != 0 && aheadNext_ < aheadEnd_ && file_.isOpen() && file_.writable()) {
    try {
      AllocationLock lock(file_);
      // Only while nobody allocated after the run: blocks past it are someone else's.
      if (readNextFree() == aheadEnd_ && aheadStillOurs()) {
        header_.storeBE32(0, aheadNext_);
        unflushed_ = true;
      }
    } catch (...) {
      // The blocks stay unused, as a killed writer's do.
    }
  }
  dropAhead();
}

uint32_t FptFile::allocate(std::string_view data, bool durable, bool ahead) {
  const uint64_t needed = blocksFor(data.size());
  AllocationLock lock(file_);
  // Another handle may have allocated since this one last looked. (A file cut to nothing
  // faults in the mapped header, which reports it.)
  uint32_t nextFree = readNextFree();
  // The rest of this handle's run, when nobody allocated after it, is where the memo goes.
  if (ahead) {
    if (aheadNext_ != 0 && aheadNext_ < aheadEnd_ && nextFree == aheadEnd_ && aheadStillOurs()) nextFree = aheadNext_;
    dropAhead();
  }
  if (nextFree < firstBlock()) {
    throw TableError(fileName(path()) + ": the header's next free block " + std::to_string(nextFree) +
                     " lies inside the header; the memo file is damaged");
  }
  // Whether another program cut the file is asked of the mapping, without a system call: the
  // page that holds the last byte before the next free block faults when it is gone. The file
  // is measured when that leaves a doubt, or when its first page holds it all.
  const uint64_t at = uint64_t(nextFree) * blockSize_;
  uint64_t size = blocks_.fileSize();
  if (at <= 4096 || at > size + kMostPastTheEnd || blocks_.probe(at - 1) != PageMap::kInside) size = measure();
  // Past the end by more than a writer that died between the header and the memo could have
  // left: a memo written there would make the file that long, all but its end a hole.
  if (at > size + kMostPastTheEnd) {
    throw TableError(fileName(path()) + ": the header's next free block " + std::to_string(nextFree) + " lies " +
                     std::to_string(at - size) + " bytes past the end of the file; the memo file is damaged");
  }
  if (nextFree + needed > UINT32_MAX) {
    throw TableError(fileName(path()) + ": the memo file is full, a memo of " + std::to_string(data.size()) +
                     " bytes does not fit");
  }
  uint64_t taken = needed;
  if (ahead) taken = std::max<uint64_t>(needed, std::max<uint64_t>(1, kAheadBytes / blockSize_));
  if (nextFree + taken > UINT32_MAX) taken = needed;
  // Data before the header: a crash in between leaves the new blocks unowned, never a
  // next-free that points before live data.
  writeMemo(nextFree, data, needed);
  const uint64_t end = (uint64_t(nextFree) + needed) * blockSize_;
  if (end > blocks_.fileSize()) blocks_.setFileSize(end);
  header_.storeBE32(0, static_cast<uint32_t>(nextFree + taken));
  if (taken > needed) {
    aheadNext_ = uint32_t(nextFree + needed);
    aheadEnd_ = uint32_t(nextFree + taken);
    aheadLast_ = Extent{nextFree, uint32_t(needed), uint32_t(data.size()), digestOf(data.data(), data.size())};
  }
  if (durable) sync();
  return nextFree;
}

uint32_t FptFile::store(std::string_view data, const Extent& spare, bool durable) {
  if (!file_.writable()) throw TableError(fileName(path()) + ": is open read-only, no memo can be written");
  if (data.empty()) return 0;
  if (data.size() > UINT32_MAX - kBlockHeaderSize) {
    throw TableError(fileName(path()) + ": a memo of " + std::to_string(data.size()) + " bytes is too long");
  }
  if (spare.blocks > 0 && blocksFor(data.size()) <= spare.blocks) {
    // Written where the spare memo was: a file cut short since would get it past its end.
    if (measure() <= uint64_t(spare.block) * blockSize_)
      throwCutShort(path(), "the memo at block " + std::to_string(spare.block) + " is gone");
    writeMemo(spare.block, data, spare.blocks);
    if (durable) sync();
    return spare.block;
  }
  if (const uint32_t block = storeAhead(data, durable)) return block;
  return allocate(data, durable, true);
}

void FptFile::clear(std::vector<Extent> extents) {
  if (extents.empty() || !file_.writable()) return;
  const uint64_t size = file_.size();
  blocks_.setFileSize(size);
  // Front to back, so that the heads of neighbouring memos come in one read and adjacent
  // extents go out in one write. Through the file handle rather than the mapping: the blocks
  // lie scattered over the file, and the first touch of each mapped page costs the system more
  // than a write of its bytes.
  std::sort(extents.begin(), extents.end(), [](const Extent& a, const Extent& b) { return a.block < b.block; });
  extents.erase(std::remove_if(extents.begin(), extents.end(),
                               [&](const Extent& e) {
                                 return e.blocks == 0 || uint64_t(e.block) * blockSize_ + kBlockHeaderSize > size;
                               }),
                extents.end());
  // What is checked of each extent before it is cleared: its block header and the bytes its
  // digest was taken from.
  constexpr uint64_t kChecked = kBlockHeaderSize + kDigested;
  std::vector<char> heads;
  std::vector<std::pair<uint64_t, uint64_t>> runs;  // file ranges to overwrite, [from, to)
  for (size_t i = 0; i < extents.size();) {
    const uint64_t start = uint64_t(extents[i].block) * blockSize_;
    size_t j = i + 1;
    while (j < extents.size() && uint64_t(extents[j].block) * blockSize_ + kChecked - start <= kClearReadWindow) ++j;
    const uint64_t readEnd = std::min(size, uint64_t(extents[j - 1].block) * blockSize_ + kChecked);
    heads.resize(size_t(readEnd - start));
    const size_t got = file_.readSome(start, heads.data(), heads.size());
    for (; i < j; ++i) {
      const Extent& e = extents[i];
      const uint64_t from = uint64_t(e.block) * blockSize_;
      const uint64_t to = std::min(size, (uint64_t(e.block) + e.blocks) * blockSize_);
      const size_t at = size_t(from - start);
      if (at + kBlockHeaderSize > got) continue;  // cut short meanwhile: nothing there to clear
      // Still the memo that was given up? After the file was emptied and filled again, other
      // memos may lie there now.
      const uint8_t* head = reinterpret_cast<const uint8_t*>(heads.data() + at);
      const uint32_t type = getBE32(&head[0]);
      const size_t digested = std::min<size_t>(e.length, kDigested);
      if ((type != kTypeText && type != kTypePicture) || getBE32(&head[4]) != e.length ||
          at + kBlockHeaderSize + digested > got || digestOf(heads.data() + at + kBlockHeaderSize, digested) != e.print)
        continue;
      if (!runs.empty() && runs.back().second == from) runs.back().second = to;
      else runs.emplace_back(from, to);
      if (lastRead_.block == e.block) lastRead_ = Extent{};
      // The memo that shows the run taken ahead is still this handle's is gone: the run goes.
      if (aheadLast_.block == e.block) dropAhead();
    }
  }
  // Not flushed on their own: the zeros reach the disk with the file's next flush or the
  // system's own writing back.
  std::vector<char> zeros;
  for (auto [from, to] : runs) {
    zeros.resize(size_t(std::min<uint64_t>(std::max<uint64_t>(zeros.size(), to - from), kClearWriteMost)), '\0');
    for (; from < to; from += std::min<uint64_t>(to - from, zeros.size()))
      file_.write(from, zeros.data(), size_t(std::min<uint64_t>(to - from, zeros.size())));
  }
}

void FptFile::zap() {
  if (!file_.writable()) throw TableError(fileName(path()) + ": is open read-only and cannot be emptied");
  AllocationLock lock(file_);
  // Cut first: what other engines keep beyond the 512-byte header (free lists of abandoned
  // blocks) would point at blocks that no longer exist.
  file_.truncate(kHeaderSize);
  blocks_.setFileSize(kHeaderSize);
  lastRead_ = Extent{};
  dropAhead();
  std::vector<uint8_t> header = freshHeader(firstBlock(), blockSize_);
  file_.write(0, header.data(), header.size());
  unflushed_ = true;
}

void FptFile::sync() {
  if (!unflushed_) return;
  file_.syncData();
  unflushed_ = false;
}

}  // namespace xbase
