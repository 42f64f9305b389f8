// What the tree workloads share: a library of outlines in an outline table of their own.
#pragma once

#include <memory>
#include <string>

#include "bench/workload_folder.h"
#include "data/datamaster.h"
#include "data/ds_syscodes.h"
#include "data/qivtables.h"
#include "data/ds_outlines.h"  // last: the table header withdraws the C library's EOF macro

namespace bench {

inline std::string outlineCode(char level, long n) {
  std::string digits = std::to_string(n);
  return std::string(1, level) + std::string(6 - digits.size(), '0') + digits;
}

// The library, appended in one batch, Outlines.dbf made anew in dir; the counters (of a counter
// table made anew in dir, or of the running application's when given) set past every code used: 1,000 outlines, 200 in
// each of the five sections, ten branches each down to level 5, each branch with 10 note nodes, and under the first
// outline one branch of 1,000 nodes (99 level-3 branches of 9 notes each and 9 notes), 110,005 nodes in all.
inline void makeOutlineLibrary(const std::string& dir, const char* program, data::DS_SYSCODES* counters = nullptr) {
  auto die = [program](const std::string& what) { bench::die(program, what); };
  std::string error;
  const data::TableStructure fields = data::QivTables::DBFOUTLINE("D");
  const data::TableStructure tags = data::QivTables::DBFOUTLINE("I");
  if (!data::makeTable(dir, "Outlines", ".dbf", ".cdx", "DBFCDX", fields.fields, tags.tags, &error)) die(error);
  if (!counters && !data::MAKESYSCODES(dir, ".dbf", ".cdx", "DBFCDX")) die("no counter table");
  xbase::DBSERVER table(dir + "Outlines.dbf", false);
  if (!table.USED() || !table.BATCHBEGIN()) die("cannot fill the outline table");
  long next[11] = {};  // per level 1..9, 10 = note nodes
  auto add = [&](const std::string& parent, const std::string& child, const std::string& title,
                 const std::string& cargo, double image) {
    if (!(table.APPEND() && table.FIELDPUT("PARENT", parent) && table.FIELDPUT("CHILD", child) &&
          table.FIELDPUT("CARGO", cargo) && table.FIELDPUT("TITLE", title) && table.FIELDPUT("ISELECT", image)))
      die("append failed");
  };
  auto notesUnder = [&](const std::string& branch, int count) {
    for (int i = 0; i < count; ++i) {
      const long n = ++next[10];
      add(branch, outlineCode('X', n), "note " + std::to_string(n), "N" + outlineCode('0', n % 100000).substr(1), 1);
    }
  };
  for (const data::TreeDefault& section : data::DS_OUTLINES::sections()) {
    const std::string name = "0" + section.name;
    add(data::tree::ROOT_PARENT, name, section.title, "", section.image);
    for (int o = 0; o < 200; ++o) {
      const std::string outline = outlineCode('1', ++next[1]);
      add(name, outline, "Outline " + std::to_string(next[1]), "", 3);
      notesUnder(outline, 10);
      for (int b = 0; b < 3; ++b) {
        const std::string two = outlineCode('2', ++next[2]);
        add(outline, two, "Branch", "", 3);
        notesUnder(two, 10);
        const std::string three = outlineCode('3', ++next[3]);
        add(two, three, "Sub-branch", "", 3);
        notesUnder(three, 10);
        if (b < 2) {
          const std::string four = outlineCode('4', ++next[4]);
          add(three, four, "Detail", "", 3);
          notesUnder(four, 10);
          if (b == 0) {
            const std::string five = outlineCode('5', ++next[5]);
            add(four, five, "Point", "", 3);
            notesUnder(five, 10);
          }
        }
      }
    }
  }
  // One branch of 1,000 nodes under the first outline: 100 level-2 branches of 9 notes each.
  const std::string big = outlineCode('2', ++next[2]);
  add(outlineCode('1', 1), big, "Big branch", "", 3);
  for (int b = 0; b < 99; ++b) {
    const std::string three = outlineCode('3', ++next[3]);
    add(big, three, "Part", "", 3);
    notesUnder(three, 9);
  }
  notesUnder(big, 9);
  if (!table.BATCHEND()) die("batch not written");
  table.CLOSE();

  std::unique_ptr<data::DS_SYSCODES> made;
  if (!counters) counters = (made = std::make_unique<data::DS_SYSCODES>(dir, true)).get();
  for (int level = 1; level <= 10; ++level) {
    const std::string name = level == 10 ? "X" : std::string(1, static_cast<char>('0' + level));
    if (!counters->PTRINIT(name, 6)) die("counter " + name);
    counters->PTRSET(name, std::to_string(next[level]));
  }
}

}  // namespace bench
