// The notes the workload programs fill their notes tables with.
#pragma once

#include <random>
#include <string>

#include "platform/table/dbserver.h"
#include "platform/table/value.h"

namespace bench {

// One note: a source of two words and a number below 1,000, a memo of 100 to 700 bytes of eight
// words (a line end after about every twelfth), a category of 0 to 15 and a date from 2000 to
// 2025; the same sequence for the same generator.
struct Note {
  std::string source, memo;
  double category;
  xbase::Date date;
};

inline Note makeNote(std::mt19937& rng) {
  static const char* words[] = {"chapter", "research", "notes", "quote", "meeting", "draft", "essay", "source"};
  Note n;
  // The numbers are drawn in the order the first version of this generator drew them (its
  // compiler's order of evaluation, the last operand first), so that every workload's notes
  // stay what they were; the text is appended in place, without a string made for each word.
  const uint32_t number = rng() % 1000, second = rng() % 8, first = rng() % 8;
  n.source.append(words[first]).append(" ").append(words[second]).append(" ").append(std::to_string(number));
  size_t len = 100 + rng() % 601;
  n.memo.reserve(len + 16);
  while (n.memo.size() < len) {
    const bool lineEnd = rng() % 12 == 0;
    n.memo.append(words[rng() % 8]).append(lineEnd ? "\r\n" : " ");
  }
  n.memo.resize(len);
  n.category = double(rng() % 16);
  n.date = xbase::Date::fromYmd(2000 + int(rng() % 26), 1 + int(rng() % 12), 1 + int(rng() % 28));
  return n;
}

// A note code: six digits.
inline std::string noteCode(int n) {
  std::string digits = std::to_string(n);
  return std::string(6 - digits.size(), '0') + digits;
}

// count notes (makeNote's sequence from seed 42) appended to the open notes table in one batch,
// coded from first on; false when the batch could not be written.
inline bool appendNotes(xbase::DBSERVER& table, int first, int count) {
  if (!table.USED() || !table.BATCHBEGIN()) return false;
  std::mt19937 rng(42);
  for (int n = first; n < first + count; ++n) {
    if (!table.APPEND()) return false;
    const Note note = makeNote(rng);
    table.FIELDPUT("NOTECODE", xbase::Value(noteCode(n)));
    table.FIELDPUT("SOURCE", xbase::Value(note.source));
    table.FIELDPUT("CATEGORY", xbase::Value(note.category));
    table.FIELDPUT("DATENOTE", xbase::Value(note.date));
    table.FIELDPUT("NOTEMEMO", xbase::Value(note.memo));
  }
  return table.BATCHEND() && table.COMMIT();
}

}  // namespace bench
