/*
 * Builds the schemas and row values that tests can use to check index keys without evaluating the
 * tag expressions. Each tag pairs its expression text with a lambda that computes the same key
 * directly from a row and its deletion mark, so the two must be changed together. The lambdas read
 * fields by upper-case name and expect character values already padded to field length, which
 * randomValue supplies. Key parts are joined with no separator, so that padding keeps the columns
 * aligned.
 */
#include "reference_layouts.h"
#include "platform/runtime/text_basics.h"

using namespace xbase;

namespace xbase_test {
namespace {

using text::upper;
// Cuts as well as pads: with n = 20, a 50-byte SOURCE keeps its first 20 bytes.
std::string padr(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}
// Each byte c becomes 256 - c, so ascending key order runs from the latest date to the earliest:
// '1' (49) gives 207 and '2' (50) gives 206. The modulo keeps byte 0 at 0.
std::string descend(std::string s) {
  for (char& c : s) c = static_cast<char>((256 - static_cast<unsigned char>(c)) % 256);
  return s;
}
// Throws if the row lacks the field or holds another type there. The reference points into the
// row, so it must not outlive it.
const std::string& str(const Row& r, const char* f) { return std::get<std::string>(r.at(f)); }

std::string deletedKey(const Row&, bool deleted) { return deleted ? "T" : "F"; }

}  // namespace

std::vector<Layout> referenceLayouts() {
  return {
      {"NoteKeep",
       {{"TAG", 'C', 1, 0},
        {"NOTECODE", 'C', 6, 0},
        {"NOTETYPE", 'N', 2, 0},
        {"SOURCE", 'C', 50, 0},
        {"CATEGORY", 'N', 2, 0},
        {"DATENOTE", 'D', 8, 0},
        {"DAYSKEEP", 'C', 4, 0},
        {"DATENUKE", 'D', 8, 0},
        {"NOTEMEMO", 'M', 10, 0}},
       {{"NoteCode", "NoteCode", [](const Row& r, bool) { return str(r, "NOTECODE"); }},
        {"Source", "Upper( PadR( Source, 20 ) )", [](const Row& r, bool) { return upper(padr(str(r, "SOURCE"), 20)); }},
        {"DateNote", "Descend( DToS( DateNote ) )",
         [](const Row& r, bool) { return descend(std::get<Date>(r.at("DATENOTE")).dtos()); }},
        {"Tag", "Tag", [](const Row& r, bool) { return str(r, "TAG"); }},
        {"Deleted", "Deleted()", deletedKey}}},
      {"Attribs",
       {{"NOTECODE", 'C', 6, 0}, {"SYSCODE", 'C', 6, 0}},
       {{"NoteCode", "NoteCode + SysCode", [](const Row& r, bool) { return str(r, "NOTECODE") + str(r, "SYSCODE"); }},
        {"SysCode", "SysCode + NoteCode", [](const Row& r, bool) { return str(r, "SYSCODE") + str(r, "NOTECODE"); }},
        {"Deleted", "Deleted()", deletedKey}}},
      {"Outlines",
       {{"PARENT", 'C', 7, 0},
        {"CHILD", 'C', 7, 0},
        {"CARGO", 'C', 10, 0},
        {"ISELECT", 'N', 2, 0},
        {"IOVERLAY", 'N', 2, 0},
        {"ISTATE", 'N', 2, 0},
        {"STYLE", 'N', 2, 0},
        {"TITLE", 'C', 80, 0}},
       {{"Parent", "Parent + Child", [](const Row& r, bool) { return str(r, "PARENT") + str(r, "CHILD"); }},
        {"Deleted", "Deleted()", deletedKey}}},
      {"SysTable",
       {{"SYSTYPE", 'C', 2, 0},
        {"SYSCODE", 'C', 6, 0},
        {"SYSMARK", 'C', 1, 0},
        {"SYSSORT", 'C', 1, 0},
        {"SYSDESC", 'C', 40, 0}},
       {{"TypeCode", "SysType + SysCode", [](const Row& r, bool) { return str(r, "SYSTYPE") + str(r, "SYSCODE"); }},
        {"TypeDesc", "SysType + Upper( SysDesc )",
         [](const Row& r, bool) { return str(r, "SYSTYPE") + upper(str(r, "SYSDESC")); }},
        {"SortDesc", "SysType + SysSort + Upper( SysDesc )",
         [](const Row& r, bool) { return str(r, "SYSTYPE") + str(r, "SYSSORT") + upper(str(r, "SYSDESC")); }},
        {"DELETED", "Deleted()", deletedKey}}},
  };
}

// A random value for a field, drawn so that keys collide often and text has mixed case,
// trailing blanks, and bytes above 127.
Value randomValue(const FieldDef& f, std::mt19937& rng) {
  auto pick = [&](int n) { return static_cast<int>(rng() % n); };
  switch (f.type) {
    case 'C': {
      static const char* words[] = {"alpha", "Beta", "GAMMA", "d\xe9lta", "zeta", "", "Alpha", "omega 7"};
      std::string s;
      if (f.length <= 7) {
        // The bound is redrawn on every pass but matters only at the last position, so a 6-byte
        // code gets 5 or 6 digits from 0 to 3.
        for (int i = 0; i < f.length - pick(2); ++i) s.push_back(static_cast<char>('0' + pick(4)));
      } else {
        s = std::string(words[pick(8)]) + " " + words[pick(8)] + " " + std::to_string(pick(50));
      }
      // Pads short text and cuts what is too long, such as three-part text in the 10-byte CARGO.
      s.resize(f.length, ' ');
      return s;
    }
    case 'N': return double(pick(100));
    // One date in five is empty. Days stop at 28 so that every month and year drawn gives a valid
    // date.
    case 'D': return pick(5) == 0 ? Date() : Date::fromYmd(1990 + pick(40), 1 + pick(12), 1 + pick(28));
    case 'M': {
      int len = pick(4) == 0 ? 0 : pick(3000);
      std::string m(len, '\0');
      for (char& c : m) c = static_cast<char>(rng());
      return m;
    }
  }
  return Value();
}

}  // namespace xbase_test
