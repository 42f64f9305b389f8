/*
 * Opens the notes table with its default order and a second server for the links between notes and
 * topics, then filters, describes, prints, archives and deletes notes through the two together.
 * The filter exists twice: once for the current row, and once as a scan over raw record bytes that
 * must reach the same verdicts. Text lines are built from the current row, so callers position the
 * table first. Deletion takes its locks before it changes anything, removes a note before its
 * links, and gives back only the locks it took itself. Walks that move the position suspend
 * notifications until they are done.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/app_interface.h"
#include "core/kelfilespec.h"
#include "core/string_functions.h"
#include "platform/runtime/text_basics.h"
#include "core/uniquefilename.h"
#include "platform/runtime/runtime_settings.h"
#include "output/paramsprint.h"
#include "data/note_cipher.h"
#include "core/window_keys.h"
#include "data/ds_notes.h"  // last: the table header withdraws the C library's EOF macro

namespace data {
namespace {

// Activities named in the lock messages of other stations.
constexpr int32_t kActivityDeleteExpired = 1;  // "deleting expired Notes"
constexpr int32_t kActivityDeleteRecord = -7;  // "deleting records"

constexpr std::size_t kTopicCodeWidth = 6;

// Anything but a number, nil included, counts as 0. Numbers are rounded to the nearest whole, not
// cut off: 2.6 gives 3.
long numberOf(const xbase::Value& v) {
  const auto* d = std::get_if<double>(&v);
  return d ? std::lround(*d) : 0;
}

::Date dateOf(const xbase::Value& v) {
  // A value of another type and a stored blank date both become the empty date, so callers need
  // only one test for "no date".
  const auto* d = std::get_if<xbase::Date>(&v);
  if (!d || d->empty()) return ::Date();
  int y = 0, m = 0, day = 0;
  d->toYmd(y, m, day);
  return ::Date(y, m, day);
}

// The developer's box: shown only in developer mode; "&WRITE" copies it into the debug log.
void debugBox(const std::string& text, const std::string& caption) {
  core::AppInterface& app = core::runningApp();
  if (!app.DEBUGON()) return;
  core::InfoBoxRequest box;
  box.text = text;
  box.caption = "KEL DEBUG " + caption;
  box.buttons = {{"&WRITE", "Write Data to System Debug File"}, {"E&XIT", ""}};
  box.sound = "CLICK";
  box.colourKind = 9;
  box.icon = "Icon_KEL";
  if (app.infoBox(box) == 1) app.DBGWRITE(caption + "\r\n" + text);
}

// Whether this server already holds the lock of the key (an edit in progress, or the caller's
// table lock); such a lock stays with its holder.
bool lockHeld(const xbase::DBSERVER& server, const std::string& key) {
  // An exclusive open or a table lock covers every record, so either one answers true for a record
  // key as well. The key is the word "FILE" or a record number in decimal digits; "FILE" has to be
  // ruled out before std::stoul, which throws on text that is no number.
  const xbase::Table* t = server.table();
  if (!t) return false;
  if (t->mode() == xbase::OpenMode::Exclusive || t->tableLocked()) return true;
  return key != "FILE" && t->isLocked(static_cast<uint32_t>(std::stoul(key)));
}

}  // namespace

// The name is built from the runtime's default folder on each call, so that folder must be set
// before a server is constructed.
std::string DS_NOTES::fileName() { return runtime::defaultFolder() + "NoteKeep.dbf"; }

// The file argument is ignored: the table is the one fileName() gives. The sharing, read-only and
// driver arguments apply to the notes alone; the link server is opened with its own defaults. The
// default order is set only when the open succeeded, and OPENIFFREE sets it again when it opens
// the table later.
DS_NOTES::DS_NOTES(const std::string& /*file*/, std::optional<bool> shared, bool readOnly, const std::string& driver)
    : KELSERVER(fileName(), shared, readOnly, driver, "DS_NOTES") {
  SYMPTRFIELD = "NOTECODE";
  PTRID = "N";
  if (USED()) ORDERSAVEINIT("Source");
  FILTERCATEGORY = 0;
  ATTRIBUTESERVER = std::make_unique<DS_ATTRIBUTES>();
}

DS_NOTES::~DS_NOTES() = default;

bool DS_NOTES::OPENIFFREE() {
  // Taken before the base call, because afterwards an already open table and a freshly opened one
  // look alike. A table that was open keeps the order its user chose.
  const bool wasOpen = USED();
  if (!KELSERVER::OPENIFFREE()) return false;
  if (!wasOpen) ORDERSAVEINIT("Source");  // as the construction orders an opened table
  return true;
}

bool DS_NOTES::CLOSE() {
  if (ATTRIBUTESERVER) {
    ATTRIBUTESERVER->CLOSE();
    ATTRIBUTESERVER.reset();
  }
  // The topic filter goes together with the link server: with topics still listed and no server to
  // look them up, FILTERCOMPLEX would reject every note.
  FILTERATTRIBUTES.clear();
  return KELSERVER::CLOSE();
}

// ---------------------------------------------------------------- filter

bool DS_NOTES::FILTERCOMPLEX() {
  // The tests are joined by "and", and a criterion that is not set is skipped. The search result
  // needs only the record number, so it is asked before any field is read. filterComplexInBulk
  // repeats these tests on raw bytes; a change here has to be made there too, or the two would
  // select different notes.
  if (!SEARCHARRAY.empty() && !searchHit(RECNO())) return false;
  if (FILTERCATEGORY > 0 && !BINARYCOMPARE(FILTERCATEGORY, static_cast<uint8_t>(numberOf(FIELDGET("CATEGORY")))))
    return false;
  if (!FILTERDATESTART.empty() || !FILTERDATEEND.empty()) {
    const ::Date noted = dateOf(FIELDGET("DATENOTE"));
    // The empty date comes before every date: an undated note fails a start date only.
    if (!FILTERDATESTART.empty() && (noted.empty() || FILTERDATESTART > noted)) return false;
    if (!FILTERDATEEND.empty() && !noted.empty() && FILTERDATEEND < noted) return false;
  }
  if (!FILTERSOURCE.empty()) {
    const std::string source = text::upper(xbase::textOf(FIELDGET("SOURCE")));
    // Matches the beginning of the source without regard to its case: "TIM" accepts "Times" and
    // "timber". Only the stored side is raised here, so FILTERSOURCE itself must already be in
    // upper case.
    if (source.compare(0, FILTERSOURCE.size(), FILTERSOURCE) != 0) return false;
  }
  if (!FILTERATTRIBUTES.empty()) {
    if (!ATTRIBUTESERVER || !ATTRIBUTESERVER->USED()) return false;
    // The code is kept untrimmed, because the topic code is appended to it and must land at its
    // own offset in the link key.
    const std::string note = xbase::textOf(FIELDGET("NOTECODE"));
    const bool all = FILTERTYPE == "AND";
    bool found = false;
    for (const std::string& topic : FILTERATTRIBUTES) {
      found = ATTRIBUTESERVER->SEEK(xbase::Value(note + topic.substr(0, kTopicCodeWidth)));
      // One line serves both modes. With "AND" the loop stops at the first topic not found and
      // answers false; otherwise it stops at the first one found and answers true. When it runs to
      // the end, the last result holds for the whole list.
      if (found != all) break;
    }
    return found;
  }
  return true;
}

namespace {

// The field of that name and one of those types, or nullptr.
const xbase::FieldInfo* storedField(const xbase::Table& table, std::string_view name, std::string_view types) {
  const int at = table.fieldIndex(name);
  if (at < 0 || size_t(at) >= table.fields().size()) return nullptr;
  const xbase::FieldInfo& info = table.fields()[size_t(at)];
  return types.find(info.type) == std::string_view::npos ? nullptr : &info;
}

// A view into the record, not a copy. Whatever must outlive the scan's callback has to be copied
// into a string, as the note codes are below.
std::string_view storedBytes(std::string_view record, const xbase::FieldInfo& info) {
  return record.substr(info.offset, info.length);
}

}  // namespace

// Answers the record numbers that pass, in the order the scan delivers them. An empty list means
// that no note passes; nullopt means that this route cannot decide, because a field is absent or
// of another type, the links are not in their plain state, or a scan failed. Callers must keep the
// two apart.
std::optional<std::vector<uint32_t>> DS_NOTES::filterComplexInBulk() {
  const xbase::Table* notes = table();
  if (!notes) return std::nullopt;
  const xbase::FieldInfo* category = storedField(*notes, "CATEGORY", "NF");
  const xbase::FieldInfo* dated = storedField(*notes, "DATENOTE", "D");
  const xbase::FieldInfo* source = storedField(*notes, "SOURCE", "C");
  const xbase::FieldInfo* code = storedField(*notes, "NOTECODE", "C");
  if (!category || !dated || !source || !code) return std::nullopt;
  std::vector<uint32_t> passing;
  const bool topics = !FILTERATTRIBUTES.empty();
  // A note passes the topics when it is linked to every one of them ("AND") or to any: how many
  // of the listed topics each linked note has, found as a seek of note code + topic code finds
  // them (the link's key NoteCode+SysCode begins with those bytes).
  std::unordered_map<std::string, size_t> topicsHeld;
  if (topics) {
    // Without its links no note passes, as the seek finds nothing.
    if (!ATTRIBUTESERVER || !ATTRIBUTESERVER->USED() || !ATTRIBUTESERVER->table()) return passing;
    DS_ATTRIBUTES& links = *ATTRIBUTESERVER;
    const xbase::Table& linkTable = *links.table();
    const xbase::Value order = links.ORDERINFO(xbase::DBOI_NAME);
    const xbase::Value expression = links.ORDERINFO(xbase::DBOI_EXPRESSION);
    // Counting raw link rows equals seeking them only while the links are in the plain NoteCode
    // order, with no filter and no scope at either end. In any other state a seek could miss rows
    // that the scan counts, so the bulk route gives up.
    if (text::upper(xbase::textOf(order)) != "NOTECODE" ||
        text::upper(xbase::textOf(expression)) != "NOTECODE+SYSCODE" || !links.DBFILTER().empty() ||
        !xbase::isNil(linkTable.scope(0)) || !xbase::isNil(linkTable.scope(1)))
      return std::nullopt;
    const xbase::FieldInfo* linkNote = storedField(linkTable, "NOTECODE", "C");
    const xbase::FieldInfo* linkTopic = storedField(linkTable, "SYSCODE", "C");
    // Both note code fields must be equally long, since their raw bytes are compared as map keys
    // and a different amount of padding would never match.
    if (!linkNote || !linkTopic || linkNote->length != code->length || linkTopic->length < kTopicCodeWidth)
      return std::nullopt;
    std::vector<std::string> wanted;
    for (const std::string& topic : FILTERATTRIBUTES) wanted.push_back(topic.substr(0, kTopicCodeWidth));
    // Each pair of a note and a listed topic once, however many links or rows name it.
    std::vector<std::pair<std::string, size_t>> pairs;
    const bool scanned = links.RECORDSCAN([&](uint32_t, std::string_view record) {
      const std::string_view topic = storedBytes(record, *linkTopic);
      // The index is stored rather than the topic, so a topic listed twice yields two pairs and
      // the count can still reach the length of the list.
      for (size_t i = 0; i < wanted.size(); ++i)
        if (topic.substr(0, wanted[i].size()) == wanted[i]) pairs.emplace_back(storedBytes(record, *linkNote), i);
    });
    if (!scanned) return std::nullopt;
    // Sorting brings equal pairs together, which std::unique needs. A note with two rows for topic
    // 0 and one for topic 1 gives three pairs, two after the erase, and so a count of 2: enough
    // for "AND" over two topics.
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    for (const auto& [note, i] : pairs) ++topicsHeld[note];
  }
  const bool all = FILTERTYPE == "AND";
  const bool scanned = RECORDSCAN([&](uint32_t recno, std::string_view record) {
    if (!SEARCHARRAY.empty() && !searchHit(recno)) return;
    if (FILTERCATEGORY > 0 &&
        !BINARYCOMPARE(FILTERCATEGORY, static_cast<uint8_t>(storedNumber(storedBytes(record, *category)))))
      return;
    if (!FILTERDATESTART.empty() || !FILTERDATEEND.empty()) {
      const ::Date noted = dateOf(xbase::Date::fromDtos(storedBytes(record, *dated)));
      if (!FILTERDATESTART.empty() && (noted.empty() || FILTERDATESTART > noted)) return;
      if (!FILTERDATEEND.empty() && !noted.empty() && FILTERDATEEND < noted) return;
    }
    if (!FILTERSOURCE.empty()) {
      const std::string_view stored = storedBytes(record, *source);
      // The field has a fixed width, so only a filter longer than the whole field fails on size.
      // Raising just the compared beginning gives the same answer as raising the whole field.
      if (stored.size() < FILTERSOURCE.size() || text::upper(stored.substr(0, FILTERSOURCE.size())) != FILTERSOURCE)
        return;
    }
    if (topics) {
      const auto held = topicsHeld.find(std::string(storedBytes(record, *code)));
      const size_t count = held == topicsHeld.end() ? 0 : held->second;
      // For "AND" the count must reach the number of listed topics; otherwise one is enough. A
      // note without a matching link is not in the map and counts 0, which fails both.
      if (all ? count < FILTERATTRIBUTES.size() : count == 0) return;
    }
    passing.push_back(recno);
  });
  if (!scanned) return std::nullopt;
  return passing;
}

// Covers the search result only, the one criterion that can be judged from a record number alone.
std::function<bool(uint32_t)> DS_NOTES::filterRecordTest() {
  return [this](uint32_t recno) { return SEARCHARRAY.empty() || searchHit(recno); };
}

// nullptr means that no search narrows the table, not that nothing was found. The pointer leads to
// the member itself, so it must not be used after SEARCHARRAY has changed.
const std::vector<uint32_t>* DS_NOTES::filterCandidates() { return SEARCHARRAY.empty() ? nullptr : &SEARCHARRAY; }

// False when at most a search result is set, as that test needs no field. A new criterion that
// reads a field in FILTERCOMPLEX must be added here.
bool DS_NOTES::filterComplexReadsRecord() const {
  return FILTERCATEGORY > 0 || !FILTERDATESTART.empty() || !FILTERDATEEND.empty() || !FILTERSOURCE.empty() ||
         !FILTERATTRIBUTES.empty();
}

// ---------------------------------------------------------------- lines of a note

std::string DS_NOTES::SAYCATEGORIES() {
  const std::vector<std::string> categories = APP->CATEGORYARRAY();
  long value = numberOf(FIELDGET("CATEGORY"));
  // The category number is a sum of bits, taken apart from the highest down. With 5, bit 3 (8) is
  // too large, bit 2 (4) leaves 1, bit 1 (2) is too large and bit 0 takes the rest, so the first
  // and third categories are named. Filling parts by index puts the names in list order although
  // the loop runs backwards.
  value = std::clamp(value, 0L, 255L);
  std::string parts[4];
  for (int i = 3; i >= 0; --i) {
    const long bit = 1L << i;
    if (value < bit) continue;
    value -= bit;
    if (static_cast<std::size_t>(i) >= categories.size()) continue;
    // A category is named by its description up to the first ":"; a description without one
    // names it whole.
    const std::string description = text::trim(categories[static_cast<std::size_t>(i)]);
    const std::string name = text::trim(description.substr(0, description.find(':')));
    if (!name.empty()) parts[i] = ", " + name;
  }
  std::string joined = parts[0] + parts[1] + parts[2] + parts[3];
  // Each name carries a leading ", ", so dropping two characters removes the first separator.
  joined = joined.empty() ? "None" : joined.substr(2);
  return "Categories: " + joined;
}

std::string DS_NOTES::SAYATTRIBUTES() {
  std::string joined;
  if (ATTRIBUTESERVER && ATTRIBUTESERVER->USED()) {
    const std::vector<std::pair<std::string, std::string>> topics = APP->ATTRIBUTESARRAY();
    const std::string note = xbase::textOf(FIELDGET("NOTECODE"));
    bool more = ATTRIBUTESERVER->SEEK(xbase::Value(note));
    // The links stand in note code order, so the rows of one note are adjacent and the walk may
    // stop at the first other code. This moves the link server's position, never that of the
    // notes.
    while (more && !ATTRIBUTESERVER->EOF() && xbase::textOf(ATTRIBUTESERVER->FIELDGET("NOTECODE")) == note) {
      const std::string code = xbase::textOf(ATTRIBUTESERVER->FIELDGET("SYSCODE"));
      for (const auto& [description, key] : topics) {
        // The first entry whose key begins with the link's topic code gives the name. A link whose
        // topic is not in the application's list adds nothing to the line.
        if (key.compare(0, kTopicCodeWidth, code) == 0) {
          joined += " / " + text::trim(description);
          break;
        }
      }
      more = ATTRIBUTESERVER->SKIP();
    }
  }
  return "    Topics: " + (joined.empty() ? std::string("None") : joined.substr(3));
}

std::string DS_NOTES::MEMOGET() {
  // Asked before the memo is read, so enciphered bytes never reach the display. A memo that cannot
  // be read gives a message with the last error instead of an empty text.
  if (ISENCRYPTED()) return ENCRYPTED_TEXT;
  const xbase::Value memo = FIELDGET("NOTEMEMO");
  if (xbase::isNil(memo)) return TEXT_LOST + LASTERROR() + ")";
  return NOTEFORMAT(xbase::textOf(memo).substr(0, 100));
}

std::string DS_NOTES::QUERYDATE() { return dateOf(FIELDGET("DATENOTE")).text().substr(0, 5); }

std::string DS_NOTES::DATETRIM() {
  const ::Date expiry = dateOf(FIELDGET("DATENUKE"));
  return expiry.empty() ? std::string() : expiry.text();
}

bool DS_NOTES::ISENCRYPTED() { return isEncipheredType(numberOf(FIELDGET("NOTETYPE"))); }

long DS_NOTES::storedNumber(std::string_view stored) {
  // Copied because strtod needs a terminated string and the view ends in the middle of a record. A
  // field of blanks gives 0, and rounding is the same as in numberOf, so both filter routes see
  // the same category.
  const std::string text(stored);
  const size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? 0 : std::lround(std::strtod(text.c_str() + first, nullptr));
}

bool DS_NOTES::isEncipheredType(long type) {
  // Types from 4 up are judged by what remains after 4 is taken off: 6 becomes 2 and is
  // enciphered, 5 becomes 1 and is not.
  if (type >= 4) type -= 4;
  return type >= 2;
}

// ---------------------------------------------------------------- positions

long DS_NOTES::RECNOFROMCODE(const std::string& code) {
  // Looks the code up without a lasting move: notifications are held back, and position and order
  // are saved and then restored in reverse. The answer is -1 for a blank code or one that is not
  // found, so callers must test it before they go to the record.
  SUSPENDNOTIFICATION();
  RECNOSAVE();
  ORDERSAVE("NoteCode");
  long recno = -1;
  const std::string wanted = text::trim(code);
  // A shorter key would find the first code that merely begins with it.
  if (!wanted.empty() && SEEK(xbase::Value(wanted)) && text::trim(xbase::textOf(FIELDGET("NOTECODE"))) == wanted)
    recno = static_cast<long>(RECNO());
  if (!EOF() && DELETED()) debugBox(recno > 0 ? "yo, THIS rec IS nuked" : "yo, THIS rec IS -1", "");
  ORDERRESTORE();
  RECNORESTORE();
  RESETNOTIFICATION();
  return recno;
}

// ---------------------------------------------------------------- output

void DS_NOTES::PRINTDETAIL(uint16_t indent, bool blankLine) { PRINTDETAIL(indent, blankLine, ""); }

// Prints the current note at the detail level of the print parameters. Level 0 prints the memo
// alone, 1 adds the source, 2 the categories and topics, and 3 all of them. Nothing is printed
// without print parameters or past the end of the table.
void DS_NOTES::PRINTDETAIL(uint16_t indent, bool blankLine, const std::string& prefix) {
  if (!PRINTPARAMS || EOF()) return;
  PARAMSPRINT& out = *PRINTPARAMS;
  const uint16_t level = out.DETAIL();
  const std::string pad(indent, ' ');
  std::string lead = prefix;
  const std::string sourceLine = "    Source: " + text::trim(xbase::textOf(FIELDGET("SOURCE")));
  if (level == 1) {
    out.WRITE(pad + lead + sourceLine);
  } else if (level == 2) {
    out.WRITE(pad + lead + SAYCATEGORIES());
    out.WRITE(pad + SAYATTRIBUTES());
  } else if (level == 3) {
    out.WRITE(pad + lead + sourceLine);
    out.WRITE(pad + SAYCATEGORIES());
    out.WRITE(pad + SAYATTRIBUTES());
  }
  // The prefix belongs in front of the first printed line only. At level 0 no line has carried it
  // yet, so it stays for the memo.
  if (level > 0) lead.clear();
  const uint16_t width = out.MEMOWIDTH();
  // An indent as wide as the memo width still leaves room for one character per line.
  const uint16_t lineWidth = width > indent ? static_cast<uint16_t>(width - indent) : 1;
  const std::string memo = ISENCRYPTED() ? std::string(ENCRYPTED_LINE) : xbase::textOf(FIELDGET("NOTEMEMO"));
  out.WRITEMEMO(lead + memo + "\r\n", lineWidth, 1, true, indent);
  if (blankLine) out.WRITE("");
}

// Writes the current note to the archive. It reads the links for the topics line, so it has to run
// before they are deleted. An enciphered memo is written in the cipher's archive lines and is not
// deciphered here.
void DS_NOTES::RECORDARCHIVE(KELFILESPEC& file) {
  file.WRITE("    Source: " + text::trim(xbase::textOf(FIELDGET("SOURCE"))));
  file.WRITE(SAYCATEGORIES());
  file.WRITE(SAYATTRIBUTES());
  if (ISENCRYPTED()) {
    file.WRITE(ENCRYPTED_ARCHIVE_LINE);
    for (const std::string& line : NoteCipher::archiveLines(xbase::textOf(FIELDGET("NOTEMEMO")))) file.WRITE(line);
  } else {
    file.WRITEMEMO(text::trimRight(xbase::textOf(FIELDGET("NOTEMEMO"))), 250, 4, true, 0);
  }
  file.WRITE("");
}

// ---------------------------------------------------------------- deletion

bool DS_NOTES::hit(bool expired) {
  if (expired) {
    const ::Date expiry = dateOf(FIELDGET("DATENUKE"));
    // A note is still kept on its expiration day and goes from the day after. One without an
    // expiration date never expires.
    return !expiry.empty() && expiry < ::Date::today();
  }
  return xbase::textOf(FIELDGET("TAG")) == "X";
}

bool DS_NOTES::DELETEGROUP(const std::string& mode) {
  core::AppInterface& app = core::runningApp();
  if (!USED() || !ATTRIBUTESERVER || !ATTRIBUTESERVER->USED()) {
    app.ERR24("Notes file is not open: no Note was deleted", "ALERT");
    return false;
  }
  // The first letter chooses the notes, "E" for expired and anything else for tagged; a last
  // letter "Y" asks for an archive. "EY" therefore archives and deletes the expired notes. The
  // empty checks must come first, since front() and back() are undefined on an empty string.
  const bool archive = !mode.empty() && mode.back() == 'Y';
  const bool expired = !mode.empty() && mode.front() == 'E';

  // Locks first: a note that a detail window edits holds its record lock, so the table lock
  // is refused while any note is being edited, and nothing has been made yet to clean up.
  const bool notesHeld = lockHeld(*this, "FILE");
  if (!notesHeld && !NETLOCK("FILE", kActivityDeleteExpired)) {
    app.ERR24("Notes file is in use: no Note was deleted", "ALERT");
    return false;
  }
  // The second lock is tried only once the first is held, and a refusal gives the first back, so
  // no early return leaves a lock behind. Locks that were held on entry stay with their holder.
  const bool linksHeld = lockHeld(*ATTRIBUTESERVER, "FILE");
  if (!linksHeld && !ATTRIBUTESERVER->NETLOCK("FILE", kActivityDeleteExpired)) {
    if (!notesHeld) NETUNLOCK("FILE");
    app.ERR24("Topics file is in use: no Note was deleted", "ALERT");
    return false;
  }
  auto releaseLocks = [&] {
    if (!linksHeld) ATTRIBUTESERVER->NETUNLOCK("FILE");
    if (!notesHeld) NETUNLOCK("FILE");
  };

  std::unique_ptr<UNIQUEFILENAME> file;
  if (archive) {
    const std::string folder = APP->PATHARC();
    file = std::make_unique<UNIQUEFILENAME>();
    // The order matters: INIT must have made the name before OPEN can use it, and an empty folder
    // stops both. Every failure here comes before the first deletion, so no note is lost for want
    // of an archive.
    if (folder.empty() || !file->INIT(folder, std::string("ARC"), std::string(".TXT")) || !file->OPEN()) {
      // The name was reserved by creating the file; an archive that never opened goes again.
      if (!file->FULLPATH().empty()) {
        std::error_code ignored;
        std::filesystem::remove(file->FULLPATH(), ignored);
      }
      releaseLocks();
      app.ERR24("Archive file could not be created: no Note was deleted", "ALERT");
      return false;
    }
  }

  const std::string what = expired ? "Expiration Date" : "Tagged Records";
  const std::string total = std::to_string(LASTREC());
  // Held back for the whole pass, so that attached windows do not follow every step of the walk; a
  // single file change is announced at the end.
  SUSPENDNOTIFICATION();
  ORDERNATURAL();
  uint32_t checked = 0;
  uint32_t archived = 0;
  bool more = GOTOP();
  while (more && !EOF()) {
    ++checked;
    app.MSG24("CHECKING " + what + " " + std::to_string(checked) + " of " + total);
    if (hit(expired)) {
      // Read before the delete, while the row is known to be current; the link rows and the window
      // key both depend on it.
      const std::string code = text::trim(xbase::textOf(FIELDGET("NOTECODE")));
      if (DELETE()) {
        // Written after the delete succeeded, so the archive holds exactly the notes removed;
        // the links are still there for the topics line.
        if (file) {
          RECORDARCHIVE(*file);
          ++archived;
        }
        ATTRIBUTESERVER->DELETEGROUP(code);
        if (!code.empty()) APP->SIBDESTROY(windowkeys::noteKey(code));
      }
    }
    more = SKIP();
  }
  ORDERRESTORE();
  GOTOP();
  // Both tables are committed before their locks are released, so other stations get access only
  // after the deletions have been written.
  COMMIT();
  ATTRIBUTESERVER->COMMIT();
  RESETNOTIFICATION();
  NOTIFY(xbase::NotifyFileChange);
  if (!linksHeld) ATTRIBUTESERVER->NETUNLOCK("FILE");
  app.MSG24("COMPLETED: " + std::to_string(checked) + " Notes checked for " + what);
  if (!notesHeld) NETUNLOCK("FILE");

  if (file) {
    file->CLOSE();
    // An archive without a single note is removed again, after closing, since an open file may
    // refuse removal. The answer is true even when no note matched: it says that the pass ran, not
    // that something was deleted.
    if (archived == 0) {
      std::error_code ignored;
      std::filesystem::remove(file->FULLPATH(), ignored);
    }
  }
  return true;
}

// Deletes the current note, after a question if the application asks for confirmation. False
// covers a closed table, no current row, a cancelled question, a refused lock and a failed delete.
bool DS_NOTES::RECORDDELETE() {
  if (!USED() || EOF()) return false;
  core::AppInterface& app = core::runningApp();
  if (APP->CONFIRMDELETIONS()) {
    core::InfoBoxRequest box;
    box.text = "Delete Record for " + text::trim(xbase::textOf(FIELDGET("SOURCE"))) + "?";
    box.caption = "RECORD DELETION";
    // The keys start on the choice that keeps the note: Enter after a mistyped Alt+D deletes nothing.
    box.buttons = {{core::deleteChoice, ""}, {"&CANCEL", "", true}};
    box.sound = "CLICK";
    box.colourKind = 5;
    box.icon = "Icon_Delete";
    if (app.infoBox(box) != 1) return false;
  }
  // Code and record number are taken before the delete: the number has to name the same lock when
  // it is released, wherever the table stands by then.
  const std::string code = text::trim(xbase::textOf(FIELDGET("NOTECODE")));
  const std::string key = std::to_string(RECNO());
  // A note that a detail window (or another station) is editing holds its record lock; it is
  // not taken from under that edit.
  const bool held = lockHeld(*this, key);
  if (!held && !NETLOCK(key, kActivityDeleteRecord)) {
    app.ERR24("Record# " + key + " is in use: the Note was not deleted", "ALERT");
    return false;
  }
  const bool deleted = DELETEMSG();
  if (deleted) {
    if (!code.empty()) APP->SIBDESTROY(windowkeys::noteKey(code));
    if (ATTRIBUTESERVER && ATTRIBUTESERVER->USED()) {
      // The links go only after the note itself is gone, so a failed delete leaves the note with
      // its topics.
      ATTRIBUTESERVER->DELETEGROUP(code);
      ATTRIBUTESERVER->COMMIT();
    }
  }
  if (!held) NETUNLOCK(key);
  return deleted;
}

// Counts the rows that the current order and filter let the walk reach, then returns to the record
// it started from. A note that is both tagged and expired counts in both places, so the two may
// add up to more than the total.
std::array<uint32_t, 3> DS_NOTES::INFOGET() {
  std::array<uint32_t, 3> counts{0, 0, 0};
  SUSPENDNOTIFICATION();
  RECNOSAVE();
  const ::Date today = ::Date::today();
  bool more = GOTOP();
  while (more && !EOF()) {
    ++counts[INFO_ALL];
    if (xbase::textOf(FIELDGET("TAG")) == "X") ++counts[INFO_TAGGED];
    const ::Date expiry = dateOf(FIELDGET("DATENUKE"));
    // The same rule as in hit(), so the expired count and the deletion of expired notes agree on
    // what has expired; the two should be changed together.
    if (!expiry.empty() && expiry < today) ++counts[INFO_EXPIRED];
    more = SKIP();
  }
  RECNORESTORE();
  RESETNOTIFICATION();
  return counts;
}

}  // namespace data
