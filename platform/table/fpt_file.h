// The .FPT memo file: 512-byte header (big-endian next free block, block size), blocks of
// type 1 (text) holding byte strings of any value.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/table/file_handle.h"
#include "platform/table/header_map.h"
#include "platform/table/page_map.h"

namespace xbase {

class FptFile {
 public:
  static std::unique_ptr<FptFile> create(const std::string& path, uint16_t blockSize = 64);
  // Throws TableError on a truncated header or a block size of 0.
  static std::unique_ptr<FptFile> open(const std::string& path, bool readOnly);

  const std::string& path() const { return file_.path(); }
  uint16_t blockSize() const { return blockSize_; }

  // Block 0 is the empty memo. Throws TableError when the block lies in the header, beyond
  // the file, holds no memo (a zeroed block header, a type other than text or picture), or
  // its length runs past the end of the file.
  std::string read(uint32_t block) const;
  // Writes `data` and answers its block (0 for an empty memo). A memo that still fits the
  // blocks of `oldBlock` (within one 4 KiB page) is rewritten in place; otherwise it goes to
  // new blocks at the end (allocated under the memo file's lock, so processes never share a
  // block) and the old blocks are abandoned.
  uint32_t write(std::string_view data, uint32_t oldBlock);
  // The blocks of a memo as they were when its record gave them up, and what they held then:
  // they are reused or cleared only while they still hold it.
  struct Extent {
    uint32_t block = 0;
    uint32_t blocks = 0;  // 0: no sound memo lies there, nothing to reuse or clear
    uint32_t length = 0;  // the memo's length, from its block header
    uint64_t print = 0;   // the digest of its first bytes
  };
  // The memo at `block`, read through the mapping where it can be (no system call); blocks 0
  // when it is no sound memo below the next free block.
  Extent extentOf(uint32_t block) const;
  // Writes `data` where no record points: into the blocks of `spare` (a memo no record uses
  // any more, given back by the caller, perhaps cleared since) when they are large enough,
  // else into new blocks. With `durable`, the data and the next free block moved past it are
  // on the disk before this returns, so before any record can point to them. New blocks come
  // from a run this handle took ahead under the allocation locks (the header's next free block
  // already lies past it), so that most memos need no lock; giveBackUnused() returns the rest.
  uint32_t store(std::string_view data, const Extent& spare, bool durable);
  // Hands the blocks taken ahead and not used back to the file, when nobody allocated after
  // them (the header's next free block still ends the run); otherwise they stay unused, as
  // blocks abandoned by a crash do. Called when the table closes; never throws.
  void giveBackUnused() noexcept;
  // Overwrites with zeros the blocks no record points to any more, so that text a user
  // replaced or removed does not stay readable in the file. An extent that no longer holds
  // the memo it held when it was given up (the file was emptied and filled again meanwhile)
  // is left alone, and so is whatever lies past the end of a file cut short. The zeros reach
  // the disk with the file's next flush or the system's own writing back, not flushed alone.
  void clear(std::vector<Extent> extents);

  // A memo to read in bulk: its first block and the caller's number for it.
  struct Ref {
    uint32_t block;
    uint32_t tag;
  };
  // Reads the memos of `refs`, in any order, in large reads front to back (no system call per
  // memo) and calls `visit` with each, piece by piece of the file (within a piece in the
  // order of `refs`); the text is valid during the call only. Damage is
  // reported as read() reports it, except that refs whose block header is blank go to
  // `cleared` when it is given (their record may have given the blocks up, and they been
  // cleared, while the refs were collected).
  // With `threads` above 1 the file's pieces are shared out, a run of neighbouring pieces
  // each, among up to that many threads (as many as the file's size is worth on this
  // machine), which call `visit` at the same time: it must be safe for that. Damage is then
  // reported as the first piece that holds it would report it.
  void readMany(std::span<const Ref> refs, const std::function<void(uint32_t tag, std::string_view text)>& visit,
                std::vector<Ref>* cleared = nullptr, unsigned threads = 1) const;

  void zap();
  // Flushes to disk what was written since the last flush (nothing when nothing was).
  void sync();
  FileHandle& file() { return file_; }

 private:
  FptFile() = default;
  // The first block past the 512-byte header.
  uint32_t firstBlock() const;
  uint64_t blocksFor(uint64_t memoLength) const;
  uint32_t readNextFree() const;
  // How many blocks the memo at `block` may fill in place; 0 when it cannot be reused.
  uint64_t reusableBlocks(uint32_t block) const { return extentOf(block).blocks; }
  // The digest of the first bytes of a memo (at most kDigested): of the memo at `block`, read
  // through the mapping where it can be, or of the bytes given.
  static constexpr size_t kDigested = 32;
  uint64_t digest(uint32_t block, uint32_t length) const;
  static uint64_t digestOf(const char* bytes, size_t n);
  // The file's length now, after the mapping's idea of it; a file cut below its header is
  // reported as a TableError naming it.
  uint64_t measure() const;
  void writeMemo(uint32_t block, std::string_view data, uint64_t blocks);
  // `ahead`: take a run of blocks ahead for the memos that follow (store's new blocks).
  uint32_t allocate(std::string_view data, bool durable, bool ahead = false);
  // Writes `data` into the run taken ahead when it fits and the run is still this handle's;
  // 0 when it is not used.
  uint32_t storeAhead(std::string_view data, bool durable);
  // Whether the last memo written into the run is still where it was written.
  bool aheadStillOurs() const;
  void dropAhead();
  // The memo's length from its 8-byte block header, or a TableError naming the damage.
  uint32_t checkedLength(uint32_t block, const uint8_t* head, uint64_t fileSize) const;
  // A text memo read whole through the mapping; false sends the caller to the file.
  bool readMapped(uint32_t block, uint64_t offset, std::string& text) const;

  FileHandle file_;
  HeaderMap header_;
  // Memo block headers read without a system call each (writable handles only).
  mutable PageMap blocks_;
  // The last memo read(), as extentOf() would find it (blocks left to it).
  mutable Extent lastRead_;
  uint16_t blockSize_ = 64;
  bool unflushed_ = false;  // written since the last flush to disk
  // The run of blocks taken ahead: [aheadNext_, aheadEnd_) not yet used; the last memo written
  // into it (its first block, length and digest), which must still be there before the run is
  // used again (the file emptied and filled again by another handle would have other memos in it).
  uint32_t aheadNext_ = 0;
  uint32_t aheadEnd_ = 0;
  Extent aheadLast_;
};

}  // namespace xbase
