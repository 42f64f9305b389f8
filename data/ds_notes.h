// DS_NOTES: the server of the notes table NoteKeep.dbf in the data folder.
//
// Row: TAG C 1 ("X" tagged), NOTECODE C 6, NOTETYPE N 2 (bit 2: the memo is enciphered),
// SOURCE C 50, CATEGORY N 2 (category bits 1, 2, 4, 8), DATENOTE D 8 (last edit), DAYSKEEP C 4,
// DATENUKE D 8 (expiry; empty: kept for ever), NOTEMEMO M 10. Orders: "NoteCode", "Source" (the
// default), "DateNote", "Tag", "Deleted".
//
// Besides the table it adds the query view's record filter (source prefix, date range,
// categories, topics with all or any, word-search hits), the lines that describe a note, the
// note's detail output and archive entry, the sweep that deletes expired or tagged notes, the
// deletion of one note with its topic links, counts, and the record number of a note code.
// Each server owns a private topic-link server, kept in its default order "NoteCode".
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/date.h"
#include "data/ds_attributes.h"
#include "data/kelserver.h"

class KELFILESPEC;

namespace data {

class DS_NOTES : public KELSERVER {
 public:
  // Texts of the notes' lines and of the query view's memo column.
  static constexpr const char* ENCRYPTED_TEXT = " *** <ENCRYPTED> ***";
  // The line that stands for an enciphered note's text in output and archives.
  static constexpr const char* ENCRYPTED_LINE = "*** <ENCRYPTED> ***";
  // The archive's line before an enciphered note's stored text.
  static constexpr const char* ENCRYPTED_ARCHIVE_LINE = "*** <ENCRYPTED> *** stored text, base64:";
  // Where a note's text stands when the memo file cannot give it back; the engine's reason and
  // ")" follow.
  static constexpr const char* TEXT_LOST = "TEXT LOST: the text of this note cannot be read (";
  // Positions of INFOGET's counts.
  static constexpr std::size_t INFO_ALL = 0;
  static constexpr std::size_t INFO_TAGGED = 1;
  static constexpr std::size_t INFO_EXPIRED = 2;

  // Opens the runtime's default folder (the data folder) + "NoteKeep.dbf" whatever file is
  // given, labelled "DS_NOTES", with the code field NOTECODE, the counter "N" and the default
  // order "Source", and opens the private topic-link server.
  explicit DS_NOTES(const std::string& file = "", std::optional<bool> shared = std::nullopt, bool readOnly = false,
                    const std::string& driver = "");
  ~DS_NOTES() override;
  // Also orders the table as the construction does once it opens.
  bool OPENIFFREE() override;

  static std::string fileName();

  // ---- filter data, set by the query view ----
  std::unique_ptr<DS_ATTRIBUTES> ATTRIBUTESERVER;
  // Topics the filter asks for, each beginning with the topic's six-character code; empty: no
  // topic test.
  std::vector<std::string> FILTERATTRIBUTES;
  // "AND": a note must carry every listed topic; anything else: at least one.
  std::string FILTERTYPE;
  // Category bits a note must all carry; 0: no category test.
  uint8_t FILTERCATEGORY = 0;
  // Earliest and latest DATENOTE; the empty date: no bound.
  ::Date FILTERDATESTART;
  ::Date FILTERDATEEND;
  // Upper-case source prefix; empty: no source test.
  std::string FILTERSOURCE;

  // Closes the topic-link server, drops the topic filter and closes the table.
  bool CLOSE();

  // ---- the filter hook ----
  // Whether the current note passes the filter: word-search hits, categories, start date, end
  // date, source prefix and topics, tested in this order.
  bool FILTERCOMPLEX() override;
  // The word-search hits, known by record number: a searched view reads only its hits.
  std::function<bool(uint32_t)> filterRecordTest() override;
  const std::vector<uint32_t>* filterCandidates() override;
  // False while no category, date, source or topic condition is set: the search's hits alone.
  bool filterComplexReadsRecord() const override;
  // The same conditions judged on the notes read in bulk, and the topics from the topic links
  // read in bulk: the notes FILTERCOMPLEX lets through. nullopt when a field is not of the
  // notes' layout, or the topic links are not in their "NoteCode" order alone.
  std::optional<std::vector<uint32_t>> filterComplexInBulk() override;

  // ---- typed operations of this class ----
  // Writes the current note through PRINTPARAMS: heading lines by the writer's detail level (1
  // source, 2 categories and topics, 3 all three), then the memo, then an empty line when
  // blankLine. The prefix stands before the first heading line, or before the memo at level 0.
  // An enciphered note's memo is the line ENCRYPTED_LINE: its cipher bytes are no text.
  void PRINTDETAIL(uint16_t indent, bool blankLine) override;
  void PRINTDETAIL(uint16_t indent, bool blankLine, const std::string& prefix);
  // The record number of the note with that code, or -1; order, position and notification as
  // they were.
  virtual long RECNOFROMCODE(const std::string& code);

  // ---- lines and columns of the current note ----
  // "Categories: " + the names of the note's categories joined by ", ", or "None".
  std::string SAYCATEGORIES();
  // Four blanks + "Topics: " + the descriptions of the note's topics joined by " / ", or "None".
  std::string SAYATTRIBUTES();
  // The query view's memo column: ENCRYPTED_TEXT, or the memo's first 100 characters as one line;
  // a memo the memo file cannot give back is TEXT_LOST with the reason, never an empty note.
  std::string MEMOGET();
  // DATENOTE as month and day (the first five characters of the date text).
  std::string QUERYDATE();
  // DATENUKE as date text; "" when the note never expires.
  std::string DATETRIM();
  // Whether NOTETYPE marks the memo as enciphered.
  bool ISENCRYPTED();
  // The same for a NOTETYPE value (a whole number), for records read in bulk.
  static bool isEncipheredType(long type);
  // A numeric field's value from its bytes as stored (all blanks are 0), read and rounded as the
  // server reads it: for records read in bulk.
  static long storedNumber(std::string_view stored);

  // ---- archive and deletion ----
  // Appends the current note's archive entry to the open file: the source, categories and
  // topics lines, the memo as stored in lines of at most 250 characters, an empty line. An
  // enciphered memo is ENCRYPTED_ARCHIVE_LINE and its stored bytes in base64
  // (NoteCipher::archiveLines), so that it deciphers again once read back.
  void RECORDARCHIVE(KELFILESPEC& file);
  // The sweep over the notes the server lists: mode "E" (expired) or "T" (tagged) followed by
  // "Y" (write each deleted note to a new archive file "ARCnnnnn.TXT" in the archives folder)
  // or "N". Both tables are locked first; when either lock is refused, or the archive file
  // cannot be made, the user is told and nothing is deleted (false). Each hit is deleted with
  // its topic links and its detail window is closed; the server ends on its first record. An
  // archive file that received no note is removed.
  bool DELETEGROUP(const std::string& mode);
  // Deletes the current note after the user confirmed (when confirmations are on), under its
  // record lock, with its topic links, and closes its detail window. False when the user
  // cancelled, when the note is locked elsewhere (the user is told) or the delete failed.
  bool RECORDDELETE();
  // {all, tagged, expired} over the current view; position and notification as they were.
  std::array<uint32_t, 3> INFOGET();

 private:
  bool hit(bool expired);
};

}  // namespace data
