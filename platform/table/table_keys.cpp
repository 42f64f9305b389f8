// The keys of many records at once, for building tags bottom-up: the records read in large
// pieces, every tag's key evaluated into one flat buffer per tag, and the slots sorted (a
// radix sort of the keys' bytes, twelve at a time) instead of the keys moved.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/table/table.h"
#include "platform/table/table_error.h"
#include "platform/table/table_names.h"
#include "platform/table/table_seams.h"
#include "platform/table/wait_policy.h"

namespace xbase {
namespace {

using table_names::fileName;

// Twelve bytes of a key as big-endian words, which compare as the bytes do, and its slot: 16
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

// The item for a key's bytes [from, from + kRadixBytes) (zeros past its end) and its slot.
Item itemFor(const char* key, size_t from, size_t keyLength, uint32_t slot) {
  const auto* k = reinterpret_cast<const unsigned char*>(key);
  const uint32_t next = from + 8 < keyLength ? uint32_t(bigEndianWord(k, from + 8, keyLength) >> 32) : 0;
  return Item{bigEndianWord(k, from, keyLength), next, slot};
}

}  // namespace

std::vector<SortedKeys> Table::KeyRuns::runs() const {
  std::vector<SortedKeys> out;
  for (size_t i = 0; i < keys.size(); ++i) out.push_back(SortedKeys{keys[i], recnos, counts[i], order[i]});
  return out;
}

void Table::sortedKeys(const std::vector<TagState*>& tags, uint32_t first, uint32_t last, uint32_t skip, KeyRuns& out,
                       const std::function<void()>* progress, uint32_t step) {
  out.count = 0;
  out.recnos = nullptr;
  out.keys.assign(tags.size(), nullptr);
  out.order.assign(tags.size(), nullptr);
  out.counts.assign(tags.size(), 0);
  out.kept.assign(tags.size(), {});
  if (last < first) return;
  for (TagState* t : tags) {
    if (!t->expr)
      throw TableError(fileName(t->index->path()) + ": tag " + t->tag->info().name + " cannot be kept up to date");
  }
  // Another program's ZAP (the count to 0 and the file cut under its table lock, its index only
  // after) may land between the count this build was given and its reads of the file: a count
  // that moved since, or a writer at work now, is the table in use, looked at again once this
  // handle has let go of the index (that writer waits for its update lock), never damage.
  const auto fileShort = [&](const std::string& damage) {
    dbf_->refresh();
    if (publishedCount() < last || anotherWriterAtWork()) throwInTheMiddleOfAChange(fileName(dbf_->path()));
    throw TableError(damage);
  };
  // The count is checked against the file before anything is sized by it.
  TableSeams::current().keysBetweenCountAndLength();
  const uint32_t present = dbf_->holdsRecords(last) ? last : dbf_->recordsPresent();
  if (last > present)
    fileShort(fileName(dbf_->path()) + ": the header counts " + std::to_string(last) +
              " records but the file holds only " + std::to_string(present) +
              "; the table is damaged and its index cannot be built");
  const size_t n = size_t(last - first + 1) - (skip >= first && skip <= last ? 1 : 0);
  const size_t reclen = dbf_->recordLength();
  // Everything lies in one piece of scratch memory, written before it is read (none of it
  // is cleared first): every tag's keys, the record numbers, a part that holds the records
  // while the keys are evaluated and the sort's two arrays after, and last the orders of the
  // tags whose keys needed sorting, one after another (the system clears every page of fresh
  // memory it hands out, on its first touch: room for the orders of tags already in order is
  // never touched).
  auto up = [](size_t bytes) { return (bytes + 63) / 64 * 64; };
  std::vector<size_t> lens(tags.size()), keyAt(tags.size());
  size_t at = 0;
  for (size_t i = 0; i < tags.size(); ++i) {
    lens[i] = size_t(tags[i]->expr->length());
    keyAt[i] = at;
    at += up(lens[i] * n);
  }
  const size_t recnoAt = at;
  at += up(sizeof(uint32_t) * n);
  const uint32_t chunkRecords = uint32_t(std::max<size_t>(1, (size_t(1) << 18) / reclen));
  const uint32_t chunkWant = std::min<uint32_t>(chunkRecords, last - first + 1);
  const size_t lastAt = at;
  at += up(std::max(size_t(chunkWant) * reclen, 2 * sizeof(Item) * n));
  const size_t orderAt = at;
  at += tags.size() * up(sizeof(uint32_t) * n);
  uint8_t* base = out.memory.reserve(at);
  std::vector<char*> keys(tags.size());
  for (size_t i = 0; i < tags.size(); ++i) keys[i] = reinterpret_cast<char*>(base + keyAt[i]);
  auto* recnos = reinterpret_cast<uint32_t*>(base + recnoAt);
  char* chunk = reinterpret_cast<char*>(base + lastAt);
  size_t slot = 0;
  // Per tag with a FOR condition: whether the record of each slot meets it.
  std::vector<std::vector<bool>> meets(tags.size());
  for (size_t i = 0; i < tags.size(); ++i)
    if (tags[i]->condition) meets[i].reserve(n);
  if (step == 0) step = 1;
  uint32_t sinceProgress = 0;
  for (uint32_t from = first; from <= last;) {
    uint32_t want = std::min<uint32_t>(chunkWant, last - from + 1);
    uint32_t got = dbf_->readRecords(from, want, chunk);
    if (got < want) fileShort(fileName(dbf_->path()) + ": the file is shorter than its record count says");
    for (uint32_t k = 0; k < got; ++k) {
      uint32_t recno = from + k;
      if (recno == skip) continue;
      const char* rec = chunk + size_t(k) * reclen;
      for (size_t i = 0; i < tags.size(); ++i) {
        tags[i]->expr->evaluateInto(rec, keys[i] + slot * lens[i]);
        if (tags[i]->condition) meets[i].push_back(tags[i]->condition->holds(rec));
      }
      recnos[slot++] = recno;
      if (progress && ++sinceProgress == step) {
        sinceProgress = 0;
        (*progress)();
      }
    }
    from += want;
  }
  out.count = n;
  out.counts.assign(tags.size(), n);
  out.recnos = recnos;
  for (size_t i = 0; i < tags.size(); ++i) out.keys[i] = keys[i];
  Item* items = reinterpret_cast<Item*>(base + lastAt);
  Item* spare = items + n;
  size_t ordersUsed = 0;
  for (size_t i = 0; i < tags.size(); ++i) {
    const size_t kl = lens[i];
    const char* k = keys[i];
    // Keys that follow the records (codes handed out in turn, a flag most records share) are
    // in order already: then the slots need no sorting.
    bool inOrder = true;
    for (size_t r = 1; r < n && inOrder; ++r) inOrder = std::memcmp(k + (r - 1) * kl, k + r * kl, kl) <= 0;
    if (inOrder) continue;
    // Slots follow the record numbers, and each sort keeps the order of equal bytes: sorting
    // by the keys' later bytes first and their earlier ones after orders them by whole keys,
    // and equal keys by record number.
    Item* sorted = items;
    size_t window = (kl - 1) / kRadixBytes * kRadixBytes;
    for (size_t r = 0; r < n; ++r) sorted[r] = itemFor(k + r * kl, window, kl, uint32_t(r));
    for (;;) {
      Item* other = sorted == items ? spare : items;
      sorted = radixSort(sorted, other, n, std::min(kl - window, kRadixBytes));
      if (window == 0) break;
      window -= kRadixBytes;
      // The keys are gathered in the order of the last pass, from all over the buffer: asked
      // for a few items ahead, so that the wait for memory overlaps the work.
      constexpr size_t kAhead = 16;
      for (size_t r = 0; r < n; ++r) {
        if (r + kAhead < n) __builtin_prefetch(k + size_t(sorted[r + kAhead].slot) * kl + window);
        sorted[r] = itemFor(k + size_t(sorted[r].slot) * kl, window, kl, sorted[r].slot);
      }
    }
    auto* order = reinterpret_cast<uint32_t*>(base + orderAt + ordersUsed++ * up(sizeof(uint32_t) * n));
    for (size_t r = 0; r < n; ++r) order[r] = sorted[r].slot;
    out.order[i] = order;
  }
  // A tag with a FOR condition keeps the slots of the records that meet it, in key order.
  for (size_t i = 0; i < tags.size(); ++i) {
    if (!tags[i]->condition) continue;
    std::vector<uint32_t>& kept = out.kept[i];
    for (size_t r = 0; r < n; ++r) {
      const uint32_t slot = out.order[i] ? out.order[i][r] : uint32_t(r);
      if (meets[i][slot]) kept.push_back(slot);
    }
    out.order[i] = kept.data();
    out.counts[i] = kept.size();
  }
}

}  // namespace xbase
