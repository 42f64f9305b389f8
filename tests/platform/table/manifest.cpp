/*
 * Parses a line-based text description of tables into nested structs, decoding index keys as it
 * goes. The first word of a line picks its kind, and each line attaches to the most recently read
 * table, or for a key to that table's last tag, so line order matters. An unreadable line ends the
 * whole read with an exception.
 */
#include "manifest.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace xbase_test {

std::string decodeHex(const std::string& text) {
  if (text.rfind("hex:", 0) != 0) return text;
  std::string out;
  for (size_t i = 4; i + 1 < text.size(); i += 2)
    out.push_back(static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16)));
  return out;
}

std::vector<ManifestTable> readManifest(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<ManifestTable> tables;
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    // A blank line with a CRLF ending would otherwise arrive as a lone carriage return and be
    // rejected as an unknown kind.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::istringstream s(line);
    std::string kind;
    s >> kind;
    auto bad = [&] {
      return std::runtime_error(path + ":" + std::to_string(lineNo) + ": cannot read \"" + line + "\"");
    };
    if (kind == "table") {
      ManifestTable t;
      std::string w1, w2;
      int fields = 0;
      if (!(s >> t.name >> w1 >> t.records >> w2 >> fields)) throw bad();
      tables.push_back(t);
    } else if (tables.empty()) {
      // Guards the tables.back() calls in the branches below.
      throw bad();
    } else if (kind == "field") {
      ManifestField f;
      std::string type;
      if (!(s >> f.name >> type >> f.length >> f.decimals) || type.size() != 1) throw bad();
      f.type = type[0];
      tables.back().fields.push_back(f);
    } else if (kind == "rec") {
      ManifestRecord r;
      std::string state, kv;
      if (!(s >> r.recno >> state)) throw bad();
      r.deleted = state == "deleted";
      while (s >> kv) {
        size_t eq = kv.find('=');
        if (eq == std::string::npos) throw bad();
        // Splits at the first equals sign, so A=b=c stores b=c under A.
        r.values[kv.substr(0, eq)] = kv.substr(eq + 1);
      }
      tables.back().rows.push_back(r);
    } else if (kind == "tag") {
      size_t e = line.find(" expr ");
      // Searching from the right keeps an expression that itself contains " keys " whole.
      size_t k = line.rfind(" keys ");
      if (e == std::string::npos || k == std::string::npos || k < e) throw bad();
      ManifestTag t;
      t.name = line.substr(4, e - 4);
      t.expression = line.substr(e + 6, k - e - 6);
      tables.back().tags.push_back(t);
    } else if (kind == "key") {
      if (tables.back().tags.empty()) throw bad();
      ManifestKey key;
      std::string value;
      if (!(s >> key.recno >> value)) throw bad();
      key.key = decodeHex(value);
      tables.back().tags.back().keys.push_back(key);
    } else {
      throw bad();
    }
  }
  return tables;
}

}  // namespace xbase_test
