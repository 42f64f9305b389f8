// Reads a reference folder's manifest.txt: tables, fields, records and tag key orders.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace xbase_test {

struct ManifestField {
  std::string name;
  char type = 'C';
  int length = 0;
  int decimals = 0;
};

struct ManifestRecord {
  uint32_t recno = 0;
  bool deleted = false;
  std::map<std::string, std::string> values;  // field name -> value text as the manifest has it
};

struct ManifestKey {
  uint32_t recno = 0;
  std::string key;  // raw bytes ("T"/"F" for logical keys)
};

struct ManifestTag {
  std::string name;
  std::string expression;
  std::vector<ManifestKey> keys;
};

struct ManifestTable {
  std::string name;
  uint32_t records = 0;
  std::vector<ManifestField> fields;
  std::vector<ManifestRecord> rows;
  std::vector<ManifestTag> tags;
};

// Throws std::runtime_error naming the line it cannot read.
std::vector<ManifestTable> readManifest(const std::string& path);

// "hex:414243" -> "ABC"; anything else is returned as it stands.
std::string decodeHex(const std::string& text);

}  // namespace xbase_test
