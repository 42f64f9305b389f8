// The stored form of enciphered notes: fixed byte fixtures written out by hand from the format
// (each character c >= 31 becomes 286 - c, CR and LF become 16 and 19), both forms, damaged
// headers, the limits, and the storing of a toggle's result in the notes table.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/kelcrypt.h"
#include "tests/data/app_tables_fixture.h"
#include "data/note_cipher.h"
#include "data/ds_notes.h"  // last: the table header withdraws the C library's EOF macro

namespace {

using data::NoteCipher;
using data::PASSDATA;
using Outcome = NoteCipher::Outcome;

// Begins with "~" and a blank, holds CR LF, ends with a blank and "\xFE", which the table turns
// into a blank: a trimmed load would lose it.
const std::string kText = "~ A rose\r\nby any name \xFE";

// T("<@9|!Rs*>" + kText).
const std::string kAutomatic =
    "\xE2\xDE\xE5\xA2\xFD\xCC\xAB\xF4\xE0\xA0\xFE\xDD\xFE\xAC\xAF\xAB\xB9\x10\x13\xBC\xA5\xFE\xBD\xB0\xA5\xFE\xB0\xBD"
    "\xB1\xB9\xFE\x20";
// T("<@D|!06*>" + "ROSE" + "flower" + kText): password "rose " and hint "flower".
const std::string kPrivate =
    "\xE2\xDE\xDA\xA2\xFD\xEE\xE8\xF4\xE0\xCC\xCF\xCB\xD9\xB8\xB2\xAF\xA7\xB9\xAC\xA0\xFE\xDD\xFE\xAC\xAF\xAB\xB9\x10"
    "\x13\xBC\xA5\xFE\xBD\xB0\xA5\xFE\xB0\xBD\xB1\xB9\xFE\x20";

PASSDATA automatic() { return {true, true, "", ""}; }
PASSDATA privately(std::string password, std::string hint = "") {
  return {true, false, std::move(password), std::move(hint)};
}

class NoteCipherTest : public testing::Test {
 protected:
  KELCRYPT table;
  NoteCipher cipher{table};
};

TEST_F(NoteCipherTest, BothFormsWriteTheFixtureBytesAndGiveTheTextBackExactly) {
  const NoteCipher::Result a = cipher.encipher(kText, automatic());
  ASSERT_TRUE(a.done());
  EXPECT_EQ(a.text, kAutomatic);
  const NoteCipher::Result p = cipher.encipher(kText, privately("rose ", " flower"));
  ASSERT_TRUE(p.done());
  EXPECT_EQ(p.text, kPrivate);
  EXPECT_EQ(kPrivate.size(), 9 + 4 + 6 + kText.size());

  // The automatic form asks nothing; whatever answer comes is not looked at.
  EXPECT_EQ(cipher.decipher(kAutomatic, PASSDATA{}).text, kText);
  EXPECT_TRUE(cipher.header(kAutomatic)->automatic);
  const auto head = cipher.header(kPrivate);
  ASSERT_TRUE(head);
  EXPECT_FALSE(head->automatic);
  EXPECT_EQ(head->hint, "flower");
  EXPECT_EQ(head->textStart(), 19u);

  struct Case {
    PASSDATA answer;
    Outcome outcome;
  } cases[] = {
      {privately("rose"), Outcome::Done},           {privately(" RoSe "), Outcome::Done},
      {privately("roses"), Outcome::WrongPassword}, {privately("ros"), Outcome::WrongPassword},
      {privately("   "), Outcome::Cancelled},       {PASSDATA{}, Outcome::Cancelled},
  };
  for (const Case& c : cases) {
    const NoteCipher::Result r = cipher.decipher(kPrivate, c.answer);
    EXPECT_EQ(r.outcome, c.outcome) << c.answer.password;
    EXPECT_EQ(r.text, c.outcome == Outcome::Done ? kText : "") << c.answer.password;
  }
  EXPECT_EQ(cipher.decipher(kPrivate, privately("x")).why, "INVALID Password");
}

TEST_F(NoteCipherTest, TheHeaderCountsTheTrimmedPasswordAndHintWithinTheirLimits) {
  struct Case {
    PASSDATA answer;
    Outcome outcome;
    std::string header;  // plain, when done
  } cases[] = {
      {privately(std::string(26, 'k'), "a hint!"), Outcome::Done, "<@Z|!07*>"},
      {privately(" a "), Outcome::Done, "<@A|!00*>"},
      {privately("pw", std::string(99, 'h')), Outcome::Done, "<@B|!99*>"},
      {privately("pw", std::string(100, 'h')), Outcome::Refused, ""},
      {privately(std::string(27, 'k')), Outcome::Refused, ""},
      {privately(""), Outcome::Cancelled, ""},
      {automatic(), Outcome::Done, "<@9|!Rs*>"},
  };
  for (const Case& c : cases) {
    const NoteCipher::Result r = cipher.encipher("text", c.answer);
    EXPECT_EQ(r.outcome, c.outcome) << c.answer.password.size();
    if (r.outcome == Outcome::Refused) {
      EXPECT_FALSE(r.why.empty());
    }
    if (!r.done()) continue;
    EXPECT_EQ(table.CYCLICTABLE(r.text.substr(0, 9)), c.header);
    EXPECT_EQ(cipher.decipher(r.text, c.answer).text, "text");
  }
  // A stored empty hint reads back empty (the dialog then shows its own default).
  EXPECT_EQ(cipher.header(cipher.encipher("t", privately("pw")).text)->hint, "");
}

TEST_F(NoteCipherTest, DamagedHeadersAreRefusedWithoutReadingPastTheMemo) {
  const auto stored = [&](const std::string& plain) { return table.CYCLICTABLE(plain); };
  const std::string cases[] = {
      "",                             // empty
      stored("<@9|!Rs*"),             // shorter than the header
      stored("<@[|!00*>PW"),          // length letter after "Z"
      stored("<@@|!00*>PW"),          // length letter before "A"
      stored("<@B|!0x*>PWtext"),      // hint length not two digits
      stored("<@B|! 5*>PWhinttext"),  // a blank is no digit
      stored("<@Z|!99*>short"),       // shorter than password and hint
      stored("<@B|!05*>PWhin"),       // hint cut off
      stored("[@B|!00*>PWtext"),      // a fixed character out of place
      std::string("plain text, never enciphered"),
  };
  for (const std::string& memo : cases) {
    std::string why;
    EXPECT_FALSE(cipher.header(memo, &why)) << memo;
    EXPECT_FALSE(why.empty());
    const NoteCipher::Result r = cipher.decipher(memo, privately("PW"));
    EXPECT_EQ(r.outcome, Outcome::Damaged) << memo;
    EXPECT_TRUE(r.text.empty());
  }
  // The exact lengths are whole: password and hint, nothing after them.
  EXPECT_EQ(cipher.decipher(stored("<@B|!02*>PWhi"), privately("pw")).outcome, Outcome::Done);
}

TEST_F(NoteCipherTest, OnlyPlainMemosAreTrimmedForTheEditor) {
  EXPECT_EQ(NoteCipher::editorText("  plain \r\n ", false), "plain \r\n");
  EXPECT_EQ(NoteCipher::editorText(kAutomatic, true), kAutomatic);
  EXPECT_EQ(cipher.decipher(NoteCipher::editorText(kAutomatic, true), {}).text, kText);
}

// ---------------------------------------------------------------- storing

class NoteCipherStore : public apptables::AppTablesTest {};

TEST_F(NoteCipherStore, MemoAndTypeAreWrittenTogetherOrNotAtAll) {
  apptables::makeNotes(data, {apptables::noteRow("000001", "One", "first", 1, {}, {}, " ", 0),
                              apptables::noteRow("000002", "Two", "second", 1, {}, {}, " ", 4)});
  data::DS_NOTES notes;
  ASSERT_TRUE(notes.GOTO(1));  // another window left the shared server elsewhere
  ASSERT_TRUE(data::storeEncipheredMemo(notes, 2, kAutomatic, 6));
  const std::string file = data + "NoteKeep.dbf";
  const auto onDisk = [&](uint32_t recno, const char* field) { return testkit::onDisk(file, recno, field); };
  EXPECT_EQ(onDisk(1, "NOTEMEMO"), "first");
  EXPECT_EQ(onDisk(2, "NOTETYPE"), "6");
  EXPECT_EQ(onDisk(2, "NOTEMEMO"), kAutomatic);  // the closing blank is kept
  EXPECT_EQ(onDisk(2, "SOURCE").substr(0, 3), "Two");
  {
    // Another station edits note 1: nothing is written.
    xbase::DBSERVER editor(file, true);
    ASSERT_TRUE(editor.GOTO(1));
    ASSERT_TRUE(editor.RLOCK());
    EXPECT_FALSE(data::storeEncipheredMemo(notes, 1, kAutomatic, 2));
  }
  EXPECT_FALSE(data::storeEncipheredMemo(notes, 9, kAutomatic, 2));
  EXPECT_FALSE(data::storeEncipheredMemo(notes, 0, kAutomatic, 2));
  notes.GOTO(2);  // a move writes whatever the record buffer held
  EXPECT_EQ(onDisk(1, "NOTETYPE"), "0");
  EXPECT_EQ(onDisk(1, "NOTEMEMO"), "first");
  // The server kept no lock of its own.
  xbase::DBSERVER other(file, true);
  EXPECT_TRUE(other.GOTO(1) && other.RLOCK());
}

TEST(NoteCipherArchive, EveryByteSurvivesTheArchiveFormAndDamageIsRefused) {
  std::string everyByte;
  for (int i = 0; i < 256; ++i) everyByte += static_cast<char>(i);
  for (const std::string& stored :
       {kAutomatic, kPrivate, everyByte, std::string("x"), std::string("xy"), std::string()}) {
    const std::vector<std::string> lines = NoteCipher::archiveLines(stored);
    for (const std::string& line : lines) {
      EXPECT_LE(line.size(), 76u);
      EXPECT_EQ(line.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                std::string::npos)
          << "plain text in a text file: " << line;
    }
    EXPECT_EQ(NoteCipher::fromArchiveLines(lines), stored);
  }
  EXPECT_EQ(NoteCipher::archiveLines("x"), std::vector<std::string>{"eA=="});
  EXPECT_EQ(NoteCipher::archiveLines("Man"), std::vector<std::string>{"TWFu"});
  for (const std::vector<std::string>& damaged : {std::vector<std::string>{"eA="}, {"e=A="}, {"eA==TWFu"}, {"eA*="}})
    EXPECT_FALSE(NoteCipher::fromArchiveLines(damaged).has_value()) << damaged[0];
}

// Once a note is enciphered through the notes server, its plain text is gone from the memo
// file too: the blocks that held it are cleared when the enciphered memo is committed.
TEST_F(NoteCipherStore, EncipheringLeavesNoPlainTextInTheMemoFile) {
  const std::string plain =
      "Meet the courier at the quarry gate at dawn and bring the green ledger; the code word is Halcyon.";
  apptables::makeNotes(data, {apptables::noteRow("000001", "One", plain), apptables::noteRow("000002", "Two", "kept")});
  const std::string memoFile = data + "NoteKeep.FPT";
  ASSERT_NE(readBytes(memoFile).find("courier"), std::string::npos);
  data::DS_NOTES notes;
  KELCRYPT table;
  const NoteCipher::Result stored = NoteCipher(table).encipher(plain, privately("rose"));
  ASSERT_TRUE(stored.done());
  ASSERT_TRUE(data::storeEncipheredMemo(notes, 1, stored.text, NoteCipher::ENCRYPTED_BIT));
  const std::string file = readBytes(memoFile);
  for (const char* word : {"courier", "quarry", "ledger", "Halcyon", "Meet the"})
    EXPECT_EQ(file.find(word), std::string::npos) << word;
  EXPECT_EQ(testkit::onDisk(data + "NoteKeep.dbf", 2, "NOTEMEMO"), "kept");
}

// An archived enciphered note: its entry says so and holds the stored bytes (a closing blank,
// bytes that are no text) so that, read back, it deciphers with its password.
TEST_F(NoteCipherStore, AnArchivedEncipheredNoteDeciphersAgainFromItsArchive) {
  apptables::makeNotes(data,
                       {apptables::noteRow("000001", "Secret", kPrivate, 0, {}, {}, "X", NoteCipher::ENCRYPTED_BIT)});
  apptables::makeLinks(data, {});
  {
    data::DS_NOTES notes;
    ASSERT_TRUE(notes.DELETEGROUP("TY"));
  }
  const std::string archive = readBytes(dataApp.pathArc + "ARC00001.TXT");
  const std::string head = std::string("    Source: Secret\r\nCategories: None\r\n    Topics: None\r\n") +
                           data::DS_NOTES::ENCRYPTED_ARCHIVE_LINE + "\r\n";
  ASSERT_TRUE(archive.starts_with(head)) << archive;
  std::vector<std::string> lines;
  for (std::size_t at = head.size(), end; (end = archive.find("\r\n", at)) != std::string::npos && end > at;
       at = end + 2)
    lines.push_back(archive.substr(at, end - at));
  const std::optional<std::string> stored = NoteCipher::fromArchiveLines(lines);
  ASSERT_TRUE(stored.has_value()) << archive;
  EXPECT_EQ(*stored, kPrivate);
  KELCRYPT table;
  const NoteCipher::Result read = NoteCipher(table).decipher(*stored, privately("rose"));
  ASSERT_TRUE(read.done()) << read.why;
  EXPECT_EQ(read.text, kText);
}

}  // namespace
