/*
 * Turns the help table's text into HelpSets. Each row is cut into fields, and its first field
 * together with the field count decides which list it joins. Order matters for areas, which go to
 * the screen added last. load does this once for the resource file and turns a failure into an
 * exception.
 */
#include "tools/helpsets.h"

#include <fstream>
#include <optional>
#include <sstream>

#include "platform/gui/resource_locator.h"
#include "platform/runtime/runtime_error.h"
#include "platform/runtime/text_basics.h"

namespace {

// A row's fields: split at every bar with a blank on either side (the placeholder's bars have
// none), each trimmed.
std::vector<std::string> helpSetFieldsOf(std::string_view row) {
  std::vector<std::string> fields;
  std::size_t from = 0;
  for (std::size_t at = row.find('|'); at != std::string_view::npos; at = row.find('|', at + 1)) {
    // A bar at either end of the row lacks a neighbour and stays text. "a | b|c | d" gives "a",
    // "b|c" and "d", but "text | a |" gives only "text" and "a |", which parse refuses.
    const bool spaced = at > 0 && at + 1 < row.size() && (row[at - 1] == ' ' || row[at - 1] == '\t') &&
                        (row[at + 1] == ' ' || row[at + 1] == '\t');
    if (!spaced) continue;
    fields.push_back(text::trim(std::string(row.substr(from, at - from))));
    from = at + 1;
  }
  // Added even when no bar split the row, so there is at least one field and parse can read f[0]
  // unchecked.
  fields.push_back(text::trim(std::string(row.substr(from))));
  return fields;
}

}  // namespace

const HelpScreen* HelpSets::screen(std::string_view code) const {
  for (const HelpScreen& s : screens)
    if (s.code == code) return &s;
  return nullptr;
}

bool HelpSets::parse(std::string_view text, HelpSets& sets, std::string* error) {
  sets = HelpSets();
  int number = 0;
  auto fail = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  std::istringstream lines{std::string(text)};
  for (std::string line; std::getline(lines, line);) {
    // Counted before blank and # rows are skipped, so the number in an error matches the line in
    // the table.
    ++number;
    const std::string row = text::trim(line);
    if (row.empty() || row.front() == '#') continue;
    const std::vector<std::string> f = helpSetFieldsOf(row);
    const std::string& kind = f[0];
    if (kind == "text" && f.size() == 3) {
      sets.texts.push_back({f[1], f[2]});
    } else if (kind == "general" && f.size() == 3) {
      sets.general.push_back({f[1], f[2]});
    } else if (kind == "screen" && f.size() == 4) {
      if (sets.screen(f[1])) return fail("a second screen " + f[1]);
      sets.screens.push_back({f[1], f[2], f[3], {}});
    } else if (kind == "area" && f.size() == 4) {
      // Only the last screen is compared: once another screen's row has followed "QV", a further
      // area of "QV" is refused although that screen exists.
      if (sets.screens.empty() || sets.screens.back().code != f[1])
        return fail("an area of " + f[1] + " outside its screen's rows");
      if (sets.screens.back().areas.size() == 5) return fail("a sixth area of " + f[1]);
      sets.screens.back().areas.push_back({f[2], f[3]});
    } else {
      return fail("a row of the wrong form: " + row);
    }
  }
  return true;
}

const HelpSets& HelpSets::load() {
  // Runs on the first call. If it throws, the static stays uninitialised and the next call reads
  // the file again.
  static const HelpSets sets = [] {
    const std::optional<std::string> found = gui::findResource("", FILE, {""});
    const std::string path = found.value_or(gui::resourceDir() + FILE);
    std::ifstream in(path, std::ios::binary);
    if (!found || !in)
      throw runtime::RuntimeError(runtime::GenCode::Open, "The help screens' table " + path + " is missing");
    std::stringstream text;
    text << in.rdbuf();
    HelpSets read;
    std::string why;
    if (!parse(text.str(), read, &why)) throw runtime::RuntimeError(runtime::GenCode::Corruption, path + ", " + why);
    return read;
  }();
  return sets;
}
