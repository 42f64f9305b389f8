// The keys of many records at once, for building tags bottom-up: the records read in large
// pieces, every tag's key evaluated into one flat buffer per tag, and the slots sorted (a
// radix sort on the keys' leading bytes) instead of the keys moved.
#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/table/table.h"
#include "platform/table/table_error.h"
#include "platform/table/table_names.h"

namespace xbase {
namespace {

using table_names::fileName;

// A key's first 12 bytes as big-endian words, which compare as the bytes do, and its slot: 16
// bytes an item. The two arrays the sort moves items between are fresh memory, whose first
// touch costs more than the sort itself, so the items are kept small.
struct Item {
  uint64_t head;
  uint32_t next;
  uint32_t slot;
};
static_assert(sizeof(Item) == 16);
constexpr size_t kRadixBytes = 12;

uint64_t bigEndianWord(const unsigned char* k, size_t from, size_t keyLength) {
  if (from + 8 <= keyLength) {
    uint64_t w;
    std::memcpy(&w, k + from, 8);
    return __builtin_bswap64(w);
  }
  uint64_t w = 0;
  for (size_t b = from; b < from + 8; ++b) w = (w << 8) | (b < keyLength ? k[b] : 0);
  return w;
}

unsigned digit(const Item& item, size_t byte) {
  return unsigned(byte < 8 ? item.head >> (56 - 8 * byte) : item.next >> (24 - 8 * (byte - 8))) & 0xFF;
}

// Orders the items by their keys' first `bytes` bytes (at most kRadixBytes), keeping items of equal
// bytes in the order they came: a least-significant-byte-first radix sort, which skips the
// bytes every key shares. Answers the array that holds the result (`items` or `spare`).
Item* radixSort(Item* items, Item* spare, size_t n, size_t bytes) {
  std::vector<uint32_t> counts(bytes * 256, 0);
  for (size_t i = 0; i < n; ++i)
    for (size_t b = 0; b < bytes; ++b) ++counts[b * 256 + digit(items[i], b)];
  for (size_t b = bytes; b-- > 0;) {
    uint32_t* c = counts.data() + b * 256;
    if (c[digit(items[0], b)] == n) continue;  // one value throughout: nothing to order
    uint32_t sum = 0;
    for (size_t d = 0; d < 256; ++d) {
      uint32_t k = c[d];
      c[d] = sum;
      sum += k;
    }
    for (size_t i = 0; i < n; ++i) spare[c[digit(items[i], b)]++] = items[i];
    std::swap(items, spare);
  }
  return items;
}

}  // namespace

std::vector<SortedKeys> Table::KeyRuns::runs() const {
  std::vector<SortedKeys> out;
  for (size_t i = 0; i < keys.size(); ++i) out.push_back(SortedKeys{keys[i].get(), recnos.data(), count, order[i].get()});
  return out;
}

void Table::sortedKeys(const std::vector<TagState*>& tags, uint32_t first, uint32_t last, uint32_t skip, KeyRuns& out) {
  out.count = 0;
  out.recnos.clear();
  out.keys.clear();
  out.order.clear();
  out.keys.resize(tags.size());
  out.order.resize(tags.size());
  if (last < first) return;
  for (TagState* t : tags) {
    if (!t->expr)
      throw TableError(fileName(t->index->path()) + ": tag " + t->tag->info().name + " cannot be kept up to date");
  }
  // The count is checked against the file before anything is sized by it.
  const uint32_t present = dbf_->holdsRecords(last) ? last : dbf_->recordsPresent();
  if (last > present)
    throw TableError(fileName(dbf_->path()) + ": the header counts " + std::to_string(last) +
                     " records but the file holds only " + std::to_string(present) +
                     "; the table is damaged and its index cannot be built");
  const size_t n = size_t(last - first + 1) - (skip >= first && skip <= last ? 1 : 0);
  const size_t reclen = dbf_->recordLength();
  // Every buffer is written before it is read: none is cleared first.
  std::vector<size_t> lens(tags.size());
  for (size_t i = 0; i < tags.size(); ++i) {
    lens[i] = size_t(tags[i]->expr->length());
    out.keys[i] = std::make_unique_for_overwrite<char[]>(lens[i] * n);
  }
  out.recnos.reserve(n);
  const uint32_t chunkRecords = uint32_t(std::max<size_t>(1, (1 << 20) / reclen));
  const uint32_t chunkWant = std::min<uint32_t>(chunkRecords, last - first + 1);
  auto chunk = std::make_unique_for_overwrite<char[]>(size_t(chunkWant) * reclen);
  for (uint32_t at = first; at <= last;) {
    uint32_t want = std::min<uint32_t>(chunkWant, last - at + 1);
    uint32_t got = dbf_->readRecords(at, want, chunk.get());
    if (got < want)
      throw TableError(fileName(dbf_->path()) + ": the file is shorter than its record count says");
    for (uint32_t k = 0; k < got; ++k) {
      uint32_t recno = at + k;
      if (recno == skip) continue;
      const char* rec = chunk.get() + size_t(k) * reclen;
      size_t slot = out.recnos.size();
      for (size_t i = 0; i < tags.size(); ++i) tags[i]->expr->evaluateInto(rec, out.keys[i].get() + slot * lens[i]);
      out.recnos.push_back(recno);
    }
    at += want;
  }
  chunk.reset();
  out.count = n;
  std::unique_ptr<Item[]> items, spare;
  for (size_t i = 0; i < tags.size(); ++i) {
    const size_t kl = lens[i];
    const char* base = out.keys[i].get();
    // Keys that follow the records (codes handed out in turn, a flag most records share) are
    // in order already: then the slots need no sorting.
    bool inOrder = true;
    for (size_t r = 1; r < n && inOrder; ++r) inOrder = std::memcmp(base + (r - 1) * kl, base + r * kl, kl) <= 0;
    if (inOrder) continue;
    if (!items) {
      items = std::make_unique_for_overwrite<Item[]>(n);
      spare = std::make_unique_for_overwrite<Item[]>(n);
    }
    for (size_t r = 0; r < n; ++r) {
      const auto* k = reinterpret_cast<const unsigned char*>(base + r * kl);
      items[r] = Item{bigEndianWord(k, 0, kl), kl > 8 ? uint32_t(bigEndianWord(k, 8, kl) >> 32) : 0, uint32_t(r)};
    }
    // Slots follow the record numbers, and the sort keeps the order of equal keys: equal keys
    // come out by record number.
    Item* sorted = radixSort(items.get(), spare.get(), n, std::min(kl, kRadixBytes));
    if (kl > kRadixBytes) {
      // Keys alike in their first bytes are ordered by the rest.
      auto rest = [base, kl](const Item& a, const Item& b) {
        int c = std::memcmp(base + size_t(a.slot) * kl + kRadixBytes, base + size_t(b.slot) * kl + kRadixBytes,
                            kl - kRadixBytes);
        return c != 0 ? c < 0 : a.slot < b.slot;
      };
      for (size_t from = 0; from < n;) {
        size_t to = from + 1;
        while (to < n && sorted[to].head == sorted[from].head && sorted[to].next == sorted[from].next) ++to;
        if (to - from > 1) std::sort(sorted + from, sorted + to, rest);
        from = to;
      }
    }
    out.order[i] = std::make_unique_for_overwrite<uint32_t[]>(n);
    for (size_t r = 0; r < n; ++r) out.order[i][r] = sorted[r].slot;
  }
}

}  // namespace xbase
