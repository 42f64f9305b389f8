// The .FPT memo file: 512-byte header (big-endian next free block, block size), blocks of
// type 1 (text) holding byte strings of any value.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/table/file_handle.h"

namespace xbase {

class FptFile {
 public:
  static std::unique_ptr<FptFile> create(const std::string& path, uint16_t blockSize = 64);
  // Throws TableError on a truncated header or a block size of 0.
  static std::unique_ptr<FptFile> open(const std::string& path, bool readOnly);

  const std::string& path() const { return file_.path(); }
  uint16_t blockSize() const { return blockSize_; }

  // Block 0 is the empty memo. Throws TableError when the block lies in the header, beyond
  // the file, or its length runs past the end of the file.
  std::string read(uint32_t block) const;
  // Writes `data` and answers its block (0 for an empty memo). A memo that still fits the
  // blocks of `oldBlock` is rewritten in place; otherwise it goes to new blocks at the end
  // (allocated under the memo file's lock, so processes never share a block) and the old
  // blocks are abandoned.
  uint32_t write(std::string_view data, uint32_t oldBlock);
  void zap();
  void sync();
  FileHandle& file() { return file_; }

 private:
  FptFile() = default;
  // The first block past the 512-byte header.
  uint32_t firstBlock() const;
  uint64_t blocksFor(uint64_t memoLength) const;
  uint32_t readNextFree() const;
  // How many blocks the memo at `block` may fill in place; 0 when it cannot be reused.
  uint64_t reusableBlocks(uint32_t block) const;
  void writeMemo(uint32_t block, std::string_view data, uint64_t blocks);

  FileHandle file_;
  uint16_t blockSize_ = 64;
};

}  // namespace xbase
