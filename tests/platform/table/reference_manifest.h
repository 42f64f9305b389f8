// The reference tables' manifest.txt: fields, records (as raw record buffers) and every
// tag's keys in index order.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/table/field.h"
#include "test_support.h"

namespace xbase_test {

struct ManifestTag {
  std::string name;
  std::string expression;
  struct Key {
    // Counted from 1, like the record numbers on the rec lines.
    uint32_t recno;
    std::string bytes;
  };
  std::vector<Key> keys;
};

struct ManifestTable {
  std::string name;
  xbase::FieldList fields;
  // Starts at 1 because byte 0 of a record is the deletion flag, so the first field gets offset 1.
  int recordLength = 1;
  std::vector<std::string> records;  // record n at [n - 1], byte 0 the deletion flag
  std::vector<ManifestTag> tags;
};

// Takes two digits per byte, so "4142" gives "AB". An odd last digit is dropped, and a pair that
// does not start with a hex digit makes std::stoi throw.
inline std::string fromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// The bytes a field holds for a manifest value, padded as the .DBF stores it.
inline std::string storedValue(const xbase::FieldInfo& f, const std::string& value) {
  std::string bytes;
  if (value.rfind("hex:", 0) == 0) {
    bytes = fromHex(value.substr(4));
  } else if (f.type == 'N') {
    // Numbers are right-aligned: "42" in a field of 5 becomes three blanks and 42. The min keeps
    // the unsigned subtraction from wrapping when the value is longer than the field.
    bytes = std::string(f.length - std::min<size_t>(f.length, value.size()), ' ') + value;
  } else if (f.type == 'D') {
    bytes = value == "empty" ? std::string(8, ' ') : value;
  } else if (f.type == 'L') {
    bytes = value;
  }
  // Gives every result exactly the field's length, which the record layout relies on. A value that
  // no branch above handled ends up as blanks.
  bytes.resize(f.length, ' ');
  return bytes;
}

// Reads one line at a time, the first word choosing its meaning. Lines attach to the latest table,
// and keys to its latest tag, so a table line must precede its contents and a tag line its keys.
// Fields must come before records, since they set the record length and offsets.
inline std::vector<ManifestTable> loadManifest() {
  std::ifstream in(referenceDir() + "manifest.txt");
  if (!in) throw std::runtime_error("manifest.txt is missing from " + referenceDir());
  std::vector<ManifestTable> tables;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream s(line);
    std::string what;
    s >> what;
    if (what == "table") {
      ManifestTable t;
      s >> t.name;
      tables.push_back(t);
    } else if (what == "field") {
      ManifestTable& t = tables.back();
      xbase::FieldInfo f;
      int length = 0, decimals = 0;
      s >> f.name >> f.type >> length >> decimals;
      f.length = uint16_t(length);
      f.decimals = uint8_t(decimals);
      // The running record length is this field's offset: after a field of length 6 the next one
      // starts at 7.
      f.offset = uint16_t(t.recordLength);
      t.recordLength += length;
      t.fields.push_back(f);
    } else if (what == "rec") {
      ManifestTable& t = tables.back();
      uint32_t recno;
      std::string state;
      s >> recno >> state;
      std::string record(size_t(t.recordLength), ' ');
      record[0] = state == "deleted" ? '*' : ' ';
      std::string item;
      // Items are split at whitespace, so a value containing blanks has to be written in hex.
      // Fields not named on the line stay blank.
      while (s >> item) {
        auto eq = item.find('=');
        std::string name = item.substr(0, eq), value = item.substr(eq + 1);
        for (const auto& f : t.fields) {
          if (f.name == name) record.replace(f.offset, f.length, storedValue(f, value));
        }
      }
      // Records are found by position, so numbering must run from 1 without gaps.
      if (t.records.size() + 1 != recno) throw std::runtime_error("manifest records out of order");
      t.records.push_back(record);
    } else if (what == "tag") {
      // tag NAME expr EXPRESSION... keys N
      ManifestTag tag;
      s >> tag.name;
      // The expression may contain blanks, so it is cut from the whole line. In "tag Tag expr Tag
      // keys 5" it starts at 13 and ends at 16. Searching for " keys " from the right keeps an
      // earlier one inside the expression.
      auto exprAt = line.find(" expr ") + 6;
      auto keysAt = line.rfind(" keys ");
      tag.expression = line.substr(exprAt, keysAt - exprAt);
      tables.back().tags.push_back(tag);
    } else if (what == "key") {
      ManifestTag::Key k;
      std::string value;
      s >> k.recno >> value;
      k.bytes = value.rfind("hex:", 0) == 0 ? fromHex(value.substr(4)) : value;
      tables.back().tags.back().keys.push_back(k);
    }
  }
  return tables;
}

}  // namespace xbase_test
