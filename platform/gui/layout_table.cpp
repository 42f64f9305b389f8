/*
 * Turns layout text, one record per line, into LayoutTable objects and keeps them under lowercased
 * names in one shared store. Text runs through LayoutStore::parse, which cuts lines, lets
 * splitFields cut the fields and checks the values with the small parsers; the first bad record
 * stops it with a line number and a reason. load asks the store before it reads a file, add takes
 * the text directly, and both turn a failed parse into a RuntimeError. A table, once stored, lives
 * as long as the store, so callers may keep the references they get.
 */
#include "platform/gui/layout_table.h"

#include <charconv>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "platform/gui/resource_locator.h"
#include "platform/runtime/runtime_error.h"
#include "platform/runtime/text_basics.h"

namespace gui {

namespace {

bool sameWord(std::string_view a, std::string_view b) { return text::lower(a) == text::lower(b); }

// Splits a record at unescaped bars, resolving the escapes and one pair of enclosing quotes.
std::vector<std::string> splitFields(std::string_view line) {
  std::vector<std::string> fields;
  std::string raw;
  std::vector<std::string> raws;
  // Escapes stay unresolved in this pass, since trimming and the quote check below must see the
  // text as written. The line a\|b | c is cut into a\|b and c, which the second pass turns into
  // a|b and c.
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\\' && i + 1 < line.size()) {
      raw += c;
      raw += line[++i];
    } else if (c == '|') {
      raws.push_back(raw);
      raw.clear();
    } else {
      raw += c;
    }
  }
  raws.push_back(raw);
  for (const std::string& r : raws) {
    std::string_view t = trimResourceText(r);
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = t.substr(1, t.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < t.size(); ++i) {
      if (t[i] == '\\' && i + 1 < t.size()) {
        const char n = t[++i];
        out += n == 'n' ? '\n' : n == 't' ? '\t' : n;
      } else {
        out += t[i];
      }
    }
    fields.push_back(std::move(out));
  }
  return fields;
}

std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  std::istringstream in{std::string(text)};
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

// Accepts only a whole decimal number: 12px, an empty text and a value too large for int all fail.
// value may be overwritten even on failure, as 12px stores 12 before the end check refuses it.
bool toInt(std::string_view text, int& value) {
  text = trimResourceText(text);
  if (text.empty()) return false;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && ptr == text.data() + text.size();
}

bool parseRect(std::string_view text, QRect& rect) {
  const auto parts = words(text);
  if (parts.size() != 4) return false;
  int v[4];
  for (int i = 0; i < 4; ++i)
    if (!toInt(parts[static_cast<std::size_t>(i)], v[i])) return false;
  // Zero width or height passes, and x and y may be negative. rect is written only once all four
  // numbers are good.
  if (v[2] < 0 || v[3] < 0) return false;
  rect = QRect(v[0], v[1], v[2], v[3]);
  return true;
}

bool parseFont(std::string_view text, FontSpec& font) {
  font = FontSpec{};
  if (trimResourceText(text).empty()) return true;
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in{std::string(text)};
  while (std::getline(in, part, ',')) parts.emplace_back(trimResourceText(part));
  if (parts.empty()) return true;
  // The first part is the face even when it is blank, so ", 8" leaves the face empty and sets 8
  // points. The parts after it may come in any order.
  font.face = parts[0];
  for (std::size_t i = 1; i < parts.size(); ++i) {
    if (sameWord(parts[i], "bold")) {
      font.bold = true;
    } else if (sameWord(parts[i], "italic")) {
      font.italic = true;
    } else if (!toInt(parts[i], font.points) || font.points <= 0) {
      return false;
    }
  }
  return true;
}

bool hasWord(const std::vector<std::string>& style, std::string_view word) {
  for (const auto& w : style)
    if (sameWord(w, word)) return true;
  return false;
}

struct Store {
  std::deque<std::unique_ptr<LayoutTable>> tables;  // never shrinks: references stay valid
  std::map<std::string, LayoutTable*> byName;
};

Store& store() {
  static Store s;
  return s;
}

}  // namespace

bool ControlSpec::hasStyle(std::string_view word) const { return hasWord(style, word); }

bool LayoutTable::hasStyle(std::string_view word) const { return hasWord(style, word); }

const ControlSpec* LayoutTable::find(int id) const {
  for (const auto& c : controls)
    if (c.id == id) return &c;
  return nullptr;
}

const ControlSpec* LayoutTable::find(std::string_view controlName) const {
  for (const auto& c : controls)
    if (sameWord(c.name, controlName)) return &c;
  return nullptr;
}

bool LayoutStore::parse(std::string_view text, LayoutTable& table, std::string* error) {
  table = LayoutTable{};
  bool haveForm = false;
  int lineNo = 0;
  auto fail = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  std::size_t pos = 0;
  // The <= lets an unterminated last line through; pos then becomes size + 1 and ends the loop.
  // Text that ends in a line break yields one more empty line, which is skipped.
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = trimResourceText(text.substr(pos, end - pos));
    pos = end + 1;
    ++lineNo;
    if (line.empty() || line.front() == '#') continue;
    std::vector<std::string> f = splitFields(line);
    if (f.size() < 5) return fail("expected at least 5 fields (id | class | name | caption | x y w h)");
    if (f.size() > 8) return fail("more than 8 fields");
    // Pads the optional columns with empty strings, so f[5] to f[7] can be read below without a
    // size check. It has to follow the two count checks, which need the real number of fields.
    f.resize(8);
    if (!haveForm) {
      if (!sameWord(f[0], "dialog") && !sameWord(f[0], "window"))
        return fail("the first record must be \"dialog\" or \"window\"");
      table.kind = text::lower(f[0]);
      table.name = f[1];
      if (table.name.empty()) return fail("the form has no name");
      table.caption = f[3];
      if (!parseRect(f[4], table.rect)) return fail("bad rectangle \"" + f[4] + "\"");
      table.style = words(f[5]);
      if (!parseFont(f[6], table.font)) return fail("bad font \"" + f[6] + "\"");
      if (!f[7].empty()) return fail("the form names no field");
      haveForm = true;
      continue;
    }
    ControlSpec c;
    if (!toInt(f[0], c.id) || c.id <= 0) return fail("bad control id \"" + f[0] + "\"");
    if (table.find(c.id)) return fail("control id " + f[0] + " used twice");
    c.className = f[1];
    if (c.className.empty()) return fail("control " + f[0] + " has no class");
    c.name = f[2] == "-" ? std::string() : f[2];
    // Names are compared without regard to case, so _PB_OK and _pb_ok clash. Controls named "-"
    // are exempt and may be repeated.
    if (!c.name.empty() && table.find(c.name)) return fail("control name " + c.name + " used twice");
    c.caption = f[3];
    if (!parseRect(f[4], c.rect)) return fail("bad rectangle \"" + f[4] + "\"");
    c.style = words(f[5]);
    if (!parseFont(f[6], c.font)) return fail("bad font \"" + f[6] + "\"");
    c.field = f[7];
    table.controls.push_back(std::move(c));
  }
  if (!haveForm) {
    lineNo = 0;
    return fail("no \"dialog\" or \"window\" record");
  }
  return true;
}

const LayoutTable& LayoutStore::load(std::string_view name) {
  Store& s = store();
  if (auto it = s.byName.find(text::lower(name)); it != s.byName.end()) return *it->second;
  const auto path = findResource("layouts", name, {".layout"});
  if (!path)
    throw runtime::RuntimeError(runtime::GenCode::Open,
                                "Layout \"" + std::string(name) + "\" not found in " + resourceDir() + "layouts/");
  std::ifstream in(*path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  // A file that could not be opened has its fail bit set without the end-of-file bit, so it is
  // reported here and not parsed as empty text.
  if (!in && !in.eof()) throw runtime::RuntimeError(runtime::GenCode::Read, "Layout file " + *path + " cannot be read");
  auto table = std::make_unique<LayoutTable>();
  std::string error;
  if (!parse(buffer.str(), *table, &error))
    throw runtime::RuntimeError(runtime::GenCode::Corruption, "Layout file " + *path + ", " + error);
  LayoutTable* kept = table.get();
  s.tables.push_back(std::move(table));
  s.byName[text::lower(name)] = kept;
  // The layout's own name may differ from the name asked for, and then both lead to the same
  // table. emplace leaves a table already registered under the own name in place, whereas the line
  // above sets its entry outright.
  if (text::lower(kept->name) != text::lower(name)) s.byName.emplace(text::lower(kept->name), kept);
  return *kept;
}

const LayoutTable& LayoutStore::add(std::string_view text) {
  auto table = std::make_unique<LayoutTable>();
  std::string error;
  if (!parse(text, *table, &error)) throw runtime::RuntimeError(runtime::GenCode::Corruption, "Layout text, " + error);
  Store& s = store();
  LayoutTable* kept = table.get();
  s.tables.push_back(std::move(table));
  // Overwrites the entry of a repeated name. The former table stays in tables, so references
  // handed out earlier still show the old layout.
  s.byName[text::lower(kept->name)] = kept;
  return *kept;
}

}  // namespace gui
