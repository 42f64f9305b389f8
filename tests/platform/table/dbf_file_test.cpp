/*
 * Checks the table file class from the outside: what it reads, the bytes it writes, the damage it
 * refuses and the bytes it locks. The reference tests parse a text manifest and compare each
 * table's fields and raw records with it. The fixture tests build 34-byte record images, push them
 * through one handle and look at the result through a second handle or the raw file. The
 * corruption tests damage a copy in a temporary directory and expect both an error text and an
 * unchanged file. The lock tests set handles against each other, a bare file handle and a forked
 * process.
 */
#include "platform/table/dbf_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "platform/table/byte_order.h"
#include "platform/table/table_error.h"
#include "test_support.h"

using xbase::DbfFile;
using xbase::FieldDef;
using xbase::FileHandle;
using xbase::TableError;
using xbase_test::copyReference;
using xbase_test::hex;
using xbase_test::readFile;
using xbase_test::referenceDir;
using xbase_test::TempDir;
using xbase_test::writeFile;

namespace {

// What the manifest says about one reference table.
struct ManifestTable {
  uint32_t records = 0;
  // The manifest gives name, type, length and decimals but no offset, so the test adds the offsets
  // up itself.
  std::vector<FieldDef> fields;
  // Per record: deleted flag and FIELD=VALUE texts as written.
  std::vector<std::pair<bool, std::map<std::string, std::string>>> rows;
};

// Reads line by line, the first word naming the kind of line. Field and record lines belong to the
// latest table line, and those before the first table line are ignored. A manifest that cannot be
// opened yields an empty map rather than an error, so callers must check the size.
std::map<std::string, ManifestTable> readManifest() {
  std::ifstream in(referenceDir() + "manifest.txt");
  std::map<std::string, ManifestTable> tables;
  ManifestTable* current = nullptr;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "table") {
      std::string name, w;
      // The second word is read only to step over it to the record count.
      words >> name >> w;
      // A std::map never moves its elements, so this pointer stays valid while later tables are
      // added.
      current = &tables[name];
      words >> current->records;
    } else if (kind == "field" && current) {
      FieldDef f;
      words >> f.name >> f.type >> f.length >> f.decimals;
      current->fields.push_back(f);
    } else if (kind == "rec" && current) {
      std::string recno, state, pair;
      // The record number is read but not kept. Rows are found by position, so the manifest has to
      // list records in order from 1.
      words >> recno >> state;
      std::map<std::string, std::string> values;
      // Values are split at white space and so cannot hold blanks themselves, which is why
      // character fields are compared in hex.
      while (words >> pair) {
        auto eq = pair.find('=');
        // Only the first equals sign separates, so a value may contain more of them.
        values[pair.substr(0, eq)] = pair.substr(eq + 1);
      }
      current->rows.emplace_back(state == "deleted", std::move(values));
    }
  }
  return tables;
}

// Strips blanks only, at both ends; a field of nothing but blanks becomes the empty string.
std::string trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  return s;
}

// Runs `action` expecting a TableError whose message holds `part`; answers the message.
template <typename F>
std::string errorOf(F action, const std::string& part) {
  try {
    action();
  } catch (const TableError& e) {
    // The non-fatal EXPECT is needed here because the ASSERT macros only work in functions
    // returning void. An exception of another type is not caught and fails the calling test.
    EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
    return e.what();
  }
  // Reached only when the action returned without throwing.
  ADD_FAILURE() << "expected a TableError with \"" << part << "\"";
  return "";
}

TEST(DbfReferenceTest, OpensEveryReferenceTableAsTheManifestDescribesIt) {
  auto manifest = readManifest();
  // Without this stop an unreadable manifest would leave the loop nothing to do and the test would
  // pass.
  ASSERT_EQ(manifest.size(), 4u);
  for (const auto& [name, table] : manifest) {
    SCOPED_TRACE(name);
    auto dbf = DbfFile::open(referenceDir() + name + ".dbf", /*readOnly=*/true);
    EXPECT_TRUE(dbf->hasStructuralIndex());
    EXPECT_EQ(dbf->hasMemoFields(), name == "NoteKeep");
    ASSERT_EQ(dbf->recordCount(), table.records);
    // Fatal because the loop below indexes both lists with the same counter.
    ASSERT_EQ(dbf->fields().size(), table.fields.size());
    // Byte 0 of a record is the deletion flag, so fields start at 1. After the last field the
    // running offset must equal the record length, which is checked below the loop.
    uint16_t offset = 1;
    for (size_t i = 0; i < table.fields.size(); ++i) {
      const auto& f = dbf->fields()[i];
      EXPECT_EQ(f.name, table.fields[i].name);
      EXPECT_EQ(f.type, table.fields[i].type);
      EXPECT_EQ(f.length, table.fields[i].length);
      EXPECT_EQ(f.decimals, table.fields[i].decimals);
      EXPECT_EQ(f.offset, offset);
      offset = static_cast<uint16_t>(offset + f.length);
    }
    EXPECT_EQ(dbf->recordLength(), offset);

    // Every record's raw bytes against the manifest (memo contents are the memo file's test).
    std::string rec(dbf->recordLength(), '\0');
    for (uint32_t r = 1; r <= dbf->recordCount(); ++r) {
      const auto& [deleted, values] = table.rows[r - 1];
      dbf->readRecord(r, rec.data());
      ASSERT_EQ(rec[0], deleted ? '*' : ' ') << "record " << r;
      for (const auto& f : dbf->fields()) {
        std::string raw = rec.substr(f.offset, f.length);
        // at() throws for a field the manifest row lacks, so an incomplete row cannot pass as an
        // empty value.
        const std::string& want = values.at(f.name);
        switch (f.type) {
          case 'C': EXPECT_EQ("hex:" + hex(raw), want) << "record " << r << " " << f.name; break;
          case 'D':
            // Other engines store an empty date as blanks or as eight zeros.
            if (want == "empty") {
              EXPECT_TRUE(raw == std::string(8, ' ') || raw == "00000000") << "record " << r << ": " << raw;
            } else {
              EXPECT_EQ(raw, want) << "record " << r;
            }
            break;
          case 'N': {
            // A blank number is 0.
            std::string digits = trim(raw);
            // Compared as numbers, so padding and trailing zeros do not matter: "   12.50" equals
            // 12.5.
            EXPECT_EQ(digits.empty() ? 0.0 : std::stod(digits), std::stod(want)) << "record " << r;
            break;
          }
          case 'L': EXPECT_EQ(raw, want) << "record " << r; break;
          default: break;
        }
      }
    }
  }
}

TEST(DbfReferenceTest, FieldNamesAreFoundWhateverTheirCase) {
  auto dbf = DbfFile::open(referenceDir() + "NoteKeep.dbf", true);
  EXPECT_EQ(dbf->fieldIndex("notememo"), 8);
  EXPECT_EQ(dbf->fieldIndex("Tag"), 0);
  // The whole name has to match; a mere prefix of NOTEMEMO is answered with -1.
  EXPECT_EQ(dbf->fieldIndex("NOTEMEM"), -1);
}

class DbfFileTest : public ::testing::Test {
 protected:
  TempDir dir;
  // Built from dir, so dir must stay declared before it: members are initialised in declaration
  // order.
  std::string file = dir.path() + "Notes.dbf";
  // With the flag byte in front, these fields start at offsets 1, 7, 15, 16 and 24, and the record
  // is 1 + 6 + 8 + 1 + 8 + 10 = 34 bytes. The numbers in record() and in the tests below follow
  // from this list and change with it.
  std::vector<FieldDef> layout = {
      {"Code", 'C', 6, 0}, {"Amount", 'N', 8, 2}, {"Done", 'L', 1, 0}, {"Due", 'D', 8, 0}, {"Text", 'M', 10, 0}};

  std::string record(const std::string& code, char flag = ' ') {
    std::string r(1 + 6 + 8 + 1 + 8 + 10, ' ');
    r[0] = flag;
    // Replaces exactly as many bytes as it inserts, so the image stays 34 bytes long and a shorter
    // code keeps its trailing blanks.
    r.replace(1, code.size(), code);
    r.replace(7, 8, "   12.50");
    r[15] = 'T';
    r.replace(16, 8, "20240229");
    r.replace(24, 10, "         8");
    return r;
  }
};

TEST_F(DbfFileTest, CreateWritesTheHeaderOtherEnginesRead) {
  auto dbf = DbfFile::create(file, layout, /*structuralIndex=*/true);
  EXPECT_EQ(dbf->recordLength(), 34);
  EXPECT_EQ(dbf->headerLength(), 32 + 5 * 32 + 2);
  // The handle is destroyed first, so the bytes read next are those of a closed table.
  dbf.reset();

  std::string b = readFile(file);
  // Header of 32 bytes, five descriptors of 32 and two closing bytes make 194; an empty table adds
  // just the end-of-file byte, 195 in all.
  ASSERT_EQ(b.size(), 32u + 5 * 32 + 2 + 1);
  // Goes through uint8_t because plain char may be signed, and 0xF5 would then compare as a
  // negative number.
  auto u = [&](size_t i) { return static_cast<uint8_t>(b[i]); };
  EXPECT_EQ(u(0), 0xF5);
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The year is stored as years since 1900, as tm_year counts it: 2024 is 124. The month is stored
  // from 1, hence the + 1 on the next line.
  EXPECT_EQ(u(1), local.tm_year);
  EXPECT_EQ(u(2), local.tm_mon + 1);
  EXPECT_EQ(u(3), local.tm_mday);
  EXPECT_EQ(xbase::getLE32(&b[4]), 0u);
  EXPECT_EQ(xbase::getLE16(&b[8]), 194);
  EXPECT_EQ(xbase::getLE16(&b[10]), 34);
  EXPECT_EQ(u(28), 0x01);
  EXPECT_EQ(u(29), 0x03);
  // Second descriptor: AMOUNT N 8,2 at record offset 7.
  EXPECT_EQ(b.substr(64, 11), std::string("AMOUNT\0\0\0\0\0", 11));
  // Descriptors are 32 bytes each after a 32-byte header, so the second starts at 64. Within it
  // the name takes 11 bytes, then come the type at 11, the record offset at 12, the length at 16
  // and the decimals at 17.
  EXPECT_EQ(b[64 + 11], 'N');
  EXPECT_EQ(xbase::getLE32(&b[64 + 12]), 7u);
  EXPECT_EQ(u(64 + 16), 8);
  EXPECT_EQ(u(64 + 17), 2);
  // The field list ends at 32 + 5 * 32 = 192 with 0x0D, followed by a zero byte; the end-of-file
  // mark then sits where record 1 would begin.
  EXPECT_EQ(u(192), 0x0D);
  EXPECT_EQ(u(193), 0x00);
  EXPECT_EQ(u(194), 0x1A);

  // This table has neither a memo field nor a structural index, and so differs in both the version
  // byte and the flag at byte 28.
  auto plain = DbfFile::create(dir.path() + "Plain.dbf", {{"A", 'C', 3, 0}}, /*structuralIndex=*/false);
  plain.reset();
  std::string p = readFile(dir.path() + "Plain.dbf");
  EXPECT_EQ(static_cast<uint8_t>(p[0]), 0x03);
  EXPECT_EQ(static_cast<uint8_t>(p[28]), 0x00);
}

TEST_F(DbfFileTest, RecordsSurviveReopenAndRewrite) {
  auto dbf = DbfFile::create(file, layout, true);
  EXPECT_EQ(dbf->appendRecord(record("A00001").data()), 1u);
  EXPECT_EQ(dbf->appendRecord(record("A00002").data()), 2u);
  EXPECT_EQ(dbf->appendRecord(record("A00003").data()), 3u);
  // The image includes the flag byte, so this rewrite also marks record 2 as deleted.
  dbf->writeRecord(2, record("B00002", '*').data());
  dbf->sync();
  dbf.reset();

  std::string bytes = readFile(file);
  // 194 + 102 + 1 = 297: the end mark is moved behind each new record, not repeated.
  EXPECT_EQ(bytes.size(), 194u + 3 * 34 + 1);
  EXPECT_EQ(bytes.back(), '\x1A');

  auto again = DbfFile::open(file, false);
  ASSERT_EQ(again->recordCount(), 3u);
  EXPECT_EQ(again->fields()[1].name, "AMOUNT");
  EXPECT_EQ(again->fields()[4].offset, 24);
  std::string rec(34, '\0');
  again->readRecord(2, rec.data());
  EXPECT_EQ(rec, record("B00002", '*'));
  again->readRecord(3, rec.data());
  EXPECT_EQ(rec, record("A00003"));
  // Valid record numbers run from 1 to the count, here 3; both neighbours of that range must
  // throw.
  EXPECT_THROW(again->readRecord(4, rec.data()), TableError);
  EXPECT_THROW(again->readRecord(0, rec.data()), TableError);
  EXPECT_THROW(again->writeRecord(4, rec.data()), TableError);
}

TEST_F(DbfFileTest, AppendCountsWhatOtherHandlesAppended) {
  // The returned handle is a temporary and is gone at the end of this statement, leaving just the
  // file.
  DbfFile::create(file, layout, true);
  auto a = DbfFile::open(file, false);
  auto b = DbfFile::open(file, false);
  EXPECT_EQ(a->appendRecord(record("FROM_A").data()), 1u);
  // A handle keeps the count it last saw. The append that follows must take the count from the
  // file, or it would overwrite record 1.
  EXPECT_EQ(b->recordCount(), 0u);
  EXPECT_EQ(b->appendRecord(record("FROM_B").data()), 2u);
  // Answers whether the count changed: the first call goes from 1 to 2, the second finds nothing
  // new.
  EXPECT_TRUE(a->refresh());
  EXPECT_FALSE(a->refresh());
  EXPECT_EQ(a->recordCount(), 2u);
  std::string rec(34, '\0');
  a->readRecord(1, rec.data());
  EXPECT_EQ(rec.substr(1, 6), "FROM_A");
  a->readRecord(2, rec.data());
  EXPECT_EQ(rec.substr(1, 6), "FROM_B");
  // Writing a record another handle appended needs no explicit refresh.
  auto c = DbfFile::open(file, false);
  // Handle c was opened at a count of 2, so record 3 lies beyond what it knows when it is asked to
  // write it.
  EXPECT_EQ(a->appendRecord(record("FROM_A").data()), 3u);
  c->writeRecord(1, record("C00001").data());
  EXPECT_NO_THROW(c->writeRecord(3, record("C00003").data()));
}

// A crash after the record was written but before the header's count: the old count is
// read, the orphan record is invisible, and the next append takes its place.
TEST_F(DbfFileTest, AppendAfterAnInterruptedAppendOverwritesTheOrphan) {
  auto dbf = DbfFile::create(file, layout, true);
  dbf->appendRecord(record("KEEP01").data());
  // Taken while the handle is still open, so it relies on each append having put its count into
  // the file already.
  std::string committed = readFile(file);
  dbf->appendRecord(record("LOST02").data());
  dbf.reset();
  std::string crashed = readFile(file);
  // Bytes 4 to 7 hold the record count. Setting them back to 1 leaves LOST02 in the file at offset
  // 194 + 34 = 228, behind the last counted record.
  crashed.replace(4, 4, committed.substr(4, 4));  // header as before the second append
  writeFile(file, crashed);

  auto again = DbfFile::open(file, false);
  EXPECT_EQ(again->recordCount(), 1u);
  EXPECT_EQ(again->appendRecord(record("NEXT02").data()), 2u);
  std::string rec(34, '\0');
  again->readRecord(2, rec.data());
  EXPECT_EQ(rec.substr(1, 6), "NEXT02");
  // 263 bytes, room for two records: the new one replaced the orphan instead of following it.
  EXPECT_EQ(readFile(file).size(), 194u + 2 * 34 + 1);
}

// A batch reserves each record and writes it once, when its fields are known. A reservation
// whose write never came (it failed) is a blank record, never a hole in the file: it reads as
// blank, and the next reservation or the count's publication writes it so.
TEST_F(DbfFileTest, AReservedRecordIsWrittenOnceOrBlankButNeverLeftOut) {
  auto dbf = DbfFile::create(file, layout, true);
  auto other = DbfFile::open(file, false);
  EXPECT_EQ(dbf->reserveUnpublished(), 1u);
  dbf->writeRecord(1, record("FIRST1").data());
  EXPECT_EQ(dbf->reserveUnpublished(), 2u);
  std::string rec(34, '\0');
  dbf->readRecord(2, rec.data());
  EXPECT_EQ(rec, std::string(34, ' '));
  std::string two(2 * 34, '\0');
  // Answers how many records were read and packs them without gaps, so record 2 starts at byte 34
  // of the buffer.
  EXPECT_EQ(dbf->readRecords(1, 2, two.data()), 2u);
  EXPECT_EQ(two.substr(34), std::string(34, ' '));
  EXPECT_EQ(dbf->reserveUnpublished(), 3u);  // record 2's write never came
  dbf->writeRecord(3, record("THIRD3").data());
  EXPECT_EQ(dbf->reserveUnpublished(), 4u);
  EXPECT_EQ(other->recordCount(), 0u);
  // Record 4 is still only reserved at this point, so publishing has to write it as blank before
  // the count covers it.
  dbf->publishCount();
  dbf.reset();

  EXPECT_EQ(readFile(file).size(), 194u + 4 * 34 + 1);
  other->refresh();
  ASSERT_EQ(other->recordCount(), 4u);
  // A blank record is blanks throughout, its flag byte included, so it counts as not deleted.
  const std::string expected[] = {record("FIRST1"), std::string(34, ' '), record("THIRD3"), std::string(34, ' ')};
  for (uint32_t r = 1; r <= 4; ++r) {
    other->readRecord(r, rec.data());
    EXPECT_EQ(rec, expected[r - 1]) << "record " << r;
  }
}

TEST_F(DbfFileTest, ZapLeavesAnEmptyTableThatTakesNewRecords) {
  auto dbf = DbfFile::create(file, layout, true);
  for (int i = 0; i < 5; ++i) dbf->appendRecord(record("ZAPME" + std::to_string(i)).data());
  dbf->zap();
  EXPECT_EQ(dbf->recordCount(), 0u);
  std::string bytes = readFile(file);
  // Only the 194-byte header and the end mark remain: zapping shortens the file as well as
  // clearing the count.
  EXPECT_EQ(bytes.size(), 195u);
  EXPECT_EQ(bytes.back(), '\x1A');
  EXPECT_EQ(xbase::getLE32(&bytes[4]), 0u);
  EXPECT_EQ(dbf->appendRecord(record("AFTER1").data()), 1u);
}

TEST_F(DbfFileTest, ReadOnlyOpenRefusesChanges) {
  DbfFile::create(file, layout, true)->appendRecord(record("RO0001").data());
  std::string before = readFile(file);
  auto dbf = DbfFile::open(file, /*readOnly=*/true);
  EXPECT_TRUE(dbf->readOnly());
  EXPECT_THROW(dbf->appendRecord(record("NO0002").data()), TableError);
  EXPECT_THROW(dbf->writeRecord(1, record("NO0001").data()), TableError);
  EXPECT_THROW(dbf->zap(), TableError);
  // Comparing the whole file shows that each refusal came before any write.
  EXPECT_EQ(readFile(file), before);
}

TEST_F(DbfFileTest, CreateRefusesABadFieldListAndWritesNothing) {
  struct Case {
    std::vector<FieldDef> fields;
    const char* message;
  };
  const Case cases[] = {
      {{}, "at least one field"},
      {{{"", 'C', 5, 0}}, "has no name"},
      {{{"ELEVENCHARS", 'C', 5, 0}}, "longer than 10"},
      {{{"CODE", 'C', 5, 0}, {"code", 'N', 3, 0}}, "declared twice"},
      {{{"1ST", 'C', 5, 0}}, "must start with a letter"},
      {{{"A B", 'C', 5, 0}}, "must start with a letter"},
      {{{"PRICE", 'Y', 8, 0}}, "unknown type Y"},
      {{{"NAME", 'C', 0, 0}}, "1 to 254"},
      {{{"NAME", 'C', 255, 0}}, "1 to 254"},
      {{{"NAME", 'C', 10, 2}}, "no decimals"},
      {{{"QTY", 'N', 21, 0}}, "1 to 20"},
      {{{"QTY", 'N', 5, 5}}, "fewer than its length"},
      {{{"QTY", 'N', 5, -1}}, "fewer than its length"},
      {{{"FLAG", 'L', 2, 0}}, "length 1"},
      {{{"WHEN", 'D', 6, 0}}, "length 8"},
      {{{"MEMO", 'M', 4, 0}}, "length 10"},
  };
  // The field list has to be checked before the file is created, since no file may be found
  // afterwards, whatever the case of its name. One example is QTY N 5,5, refused because decimals
  // must be fewer than the length.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    errorOf([&] { DbfFile::create(file, c.fields, true); }, c.message);
    EXPECT_EQ(xbase::findFileNoCase(file), "");
  }
  std::vector<FieldDef> tooMany;
  // The names F0 to F255 are all valid and distinct, so only their number, 256, can be the reason
  // for refusal.
  for (int i = 0; i < 256; ++i) tooMany.push_back({"F" + std::to_string(i), 'C', 1, 0});
  errorOf([&] { DbfFile::create(file, tooMany, true); }, "at most 255");
}

// Small broken copies of a reference table: each open fails with a sentence naming the
// damage and leaves the file exactly as it was.
TEST(DbfCorruptionTest, DamagedHeadersAreRefusedAndLeftUntouched) {
  struct Case {
    const char* name;
    const char* table;
    std::function<void(std::string&)> breakIt;
    const char* message;
  };
  // Descriptors start at 0x20 in steps of 0x20, with the type at +11 and the length at +16. So
  // 0xC0 + 16 is the sixth field's length, and 0x60 in Attribs is the end mark after two fields;
  // overwriting it makes the reader take a third field.
  const Case cases[] = {
      {"truncated header", "NoteKeep.dbf", [](std::string& b) { b.resize(20); }, "header is truncated"},
      {"header cut inside the field list", "NoteKeep.dbf", [](std::string& b) { b.resize(200); },
       "runs past the end of the file"},
      {"header length beyond the file", "SysTable.dbf", [](std::string& b) { xbase::putLE16(&b[8], 0xF000); },
       "runs past the end of the file"},
      {"header length too small", "SysTable.dbf", [](std::string& b) { xbase::putLE16(&b[8], 40); },
       "too small to hold a field list"},
      {"unknown field type", "NoteKeep.dbf", [](std::string& b) { b[0x60 + 11] = 'X'; },
       "field NOTETYPE has the unknown type X"},
      {"field list overruns the record", "NoteKeep.dbf", [](std::string& b) { xbase::putLE16(&b[10], 50); },
       "field SOURCE (bytes 10 to 59) runs past the record length 50"},
      {"record length longer than the fields", "Attribs.dbf", [](std::string& b) { xbase::putLE16(&b[10], 14); },
       "record length 14 disagrees with the fields"},
      {"field of length 0", "Attribs.dbf", [](std::string& b) { b[0x40 + 16] = 0; }, "field SYSCODE C 0,0"},
      {"date field of wrong length", "NoteKeep.dbf", [](std::string& b) { b[0xC0 + 16] = 6; }, "field DATENOTE"},
      {"no fields", "Attribs.dbf", [](std::string& b) { b[0x20] = 0x0D; }, "has no fields"},
      {"end mark missing", "Attribs.dbf", [](std::string& b) { b[0x60] = 'X'; }, "field 3 runs past the header"},
      {"control characters in a name", "Attribs.dbf", [](std::string& b) { b[0x21] = '\x01'; }, "control characters"},
      {"name repeated", "Attribs.dbf", [](std::string& b) { b.replace(0x40, 8, std::string("NOTECODE")); },
       "NOTECODE appears twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string bytes = readFile(referenceDir() + c.table);
    c.breakIt(bytes);
    std::string path = dir.path() + c.table;
    writeFile(path, bytes);
    // Opened for writing on purpose: even a handle that may change the file must leave the damage
    // as it is.
    std::string message = errorOf([&] { DbfFile::open(path, /*readOnly=*/false); }, c.message);
    // rfind with position 0 matches only at the start, so the message has to begin with the file's
    // name.
    EXPECT_EQ(message.rfind(std::string(c.table) + ": ", 0), 0u) << message;
    EXPECT_EQ(readFile(path), bytes);
  }
}

TEST(DbfCorruptionTest, FileShorterThanItsCountLosesOnlyTheMissingRecords) {
  TempDir dir;
  copyReference("NoteKeep.dbf", dir.path());
  std::string path = dir.path() + "NoteKeep.dbf";
  std::string bytes = readFile(path);
  // 322 header bytes and 249 whole records of 92 bytes, then 40 bytes of record 250.
  bytes.resize(322 + 249 * 92 + 40);  // record 250 cut in the middle
  writeFile(path, bytes);

  auto dbf = DbfFile::open(path, false);
  // The header's count is reported as it stands; the shortfall shows only when a missing record is
  // touched.
  EXPECT_EQ(dbf->recordCount(), 300u);
  std::string rec(92, '\0');
  dbf->readRecord(249, rec.data());
  EXPECT_EQ(rec.substr(2, 6), "000249");
  errorOf([&] { dbf->readRecord(250, rec.data()); }, "record 250 is missing");
  errorOf([&] { dbf->writeRecord(250, rec.data()); }, "record 250 cannot be written");
  errorOf([&] { dbf->appendRecord(rec.data()); }, "shorter than the 300 records");
  EXPECT_EQ(readFile(path), bytes);
}

TEST(DbfCorruptionTest, AppendRefusesWhenTheLockSchemeHasNoRoomLeft) {
  TempDir dir;
  copyReference("Attribs.dbf", dir.path());
  std::string path = dir.path() + "Attribs.dbf";
  std::string bytes = readFile(path);
  xbase::putLE32(&bytes[4], 0x07FFFFFF);  // the last record a structural-index table can lock
  writeFile(path, bytes);
  auto dbf = DbfFile::open(path, false);
  // As long as an Attribs record, 13 bytes. The expected message is the one about a full table,
  // not the one about a file shorter than its count, so the limit has to be checked first.
  std::string rec(13, ' ');
  errorOf([&] { dbf->appendRecord(rec.data()); }, "the table is full");
  EXPECT_EQ(readFile(path), bytes);
}

// Lock bytes are where other engines of the family look: a raw lock on the documented byte
// must collide with the table's own lock.
TEST_F(DbfFileTest, LocksSitAtTheFamilysOffsets) {
  struct Case {
    bool indexed;
    const char* what;
    std::function<bool(DbfFile&)> take;
    // The one byte that must collide. With an index, record n sits at 0x7FFFFFFE - n, counting
    // down from the header's byte; the table lock spans 0x77FFFFFF to 0x7FFFFFFD, exactly the
    // bytes of records 0x07FFFFFF to 1. Without an index, record n sits at 0x40000000 plus its
    // offset in the file, so record 3 is at + 194 + 68.
    uint64_t byte;
  };
  // The plain table's header is 32 + 5 * 32 + 2 = 194 bytes, its records 34 bytes.
  const Case cases[] = {
      {true, "record 1", [](DbfFile& d) { return d.lockRecord(1); }, 0x7FFFFFFD},
      {true, "record 300", [](DbfFile& d) { return d.lockRecord(300); }, 0x7FFFFFFE - 300},
      {true, "header", [](DbfFile& d) { return d.lockHeader(false); }, 0x7FFFFFFE},
      {true, "table, first byte", [](DbfFile& d) { return d.lockTable(); }, 0x77FFFFFF},
      {true, "table, last byte", [](DbfFile& d) { return d.lockTable(); }, 0x77FFFFFF + 0x07FFFFFF - 1},
      {false, "record 1", [](DbfFile& d) { return d.lockRecord(1); }, 0x40000000 + 194},
      {false, "record 3", [](DbfFile& d) { return d.lockRecord(3); }, 0x40000000 + 194 + 2 * 34},
      {false, "header", [](DbfFile& d) { return d.lockHeader(false); }, 0x40000000},
      {false, "table, first byte", [](DbfFile& d) { return d.lockTable(); }, 0x40000001},
      {false, "table, last byte", [](DbfFile& d) { return d.lockTable(); }, 0x40000001 + 0x3FFFFFFD - 1},
      {true, "presence", [](DbfFile& d) { return d.lockPresence(false); }, 0x80000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.indexed ? "indexed " : "plain ") + c.what);
    DbfFile::create(file, layout, c.indexed);
    auto dbf = DbfFile::open(file, false);
    FileHandle raw = FileHandle::open(file, FileHandle::Mode::ReadWrite);
    ASSERT_TRUE(raw.lock(c.byte, 1));
    // Tried in both directions: the table's lock fails while the raw byte is held, then succeeds,
    // and the raw lock fails in turn. This needs locks that conflict between two handles of one
    // process.
    EXPECT_FALSE(c.take(*dbf));
    raw.unlock(c.byte, 1);
    EXPECT_TRUE(c.take(*dbf));
    EXPECT_FALSE(raw.lock(c.byte, 1));
  }
}

// The catch-up of keys asks which records another handle holds up to the record count; a count
// the header got wrong (0xFFFFFFFF) is taken down to the last record the scheme can lock at
// once, whose lock byte is still asked about.
TEST_F(DbfFileTest, LockedRecordsAreLookedForUpToTheLastTheSchemeCanLock) {
  for (const bool indexed : {true, false}) {
    SCOPED_TRACE(indexed ? "indexed" : "plain");
    DbfFile::create(file, layout, indexed);
    auto dbf = DbfFile::open(file, false);
    auto other = DbfFile::open(file, false);
    // The plain table's header is 194 bytes, its records 34: the last record's lock byte lies
    // within 34 bytes of the end of the table lock's range.
    const uint32_t last = indexed ? 0x07FFFFFF : (0x3FFFFFFD - 194) / 34 + 1;
    // For the plain table this is (1073741821 - 194) / 34 + 1 = 31580637. Its lock byte is
    // 0x7FFFFFFA, still inside the table lock's range, which ends at 0x7FFFFFFD; the next record's
    // byte would be 34 further on.
    EXPECT_EQ(dbf->lastLockableRecord(), last);
    EXPECT_TRUE(dbf->withinLockScheme(last));
    EXPECT_FALSE(dbf->withinLockScheme(last + 1));
    // Record numbers start at 1, so 0 is free to mean that no record is held elsewhere.
    EXPECT_EQ(dbf->firstRecordLockedElsewhere(1, UINT32_MAX), 0u);
    ASSERT_TRUE(other->lockRecord(last));
    EXPECT_EQ(dbf->firstRecordLockedElsewhere(1, UINT32_MAX), last);
    // A search starting past the last lockable record has nothing to ask about and answers 0,
    // although that last record is held.
    EXPECT_EQ(dbf->firstRecordLockedElsewhere(last + 1, UINT32_MAX), 0u);
    ASSERT_TRUE(other->lockRecord(7));
    // Records 7 and last are now both held; the lowest one at or after the start is the answer.
    EXPECT_EQ(dbf->firstRecordLockedElsewhere(2, UINT32_MAX), 7u);
  }
}

TEST_F(DbfFileTest, RecordTableAndHeaderLocksBetweenTwoHandles) {
  DbfFile::create(file, layout, true);
  auto a = DbfFile::open(file, false);
  auto b = DbfFile::open(file, false);

  ASSERT_TRUE(a->lockRecord(5));
  ASSERT_TRUE(a->lockRecord(6));  // one handle holds many record locks
  EXPECT_FALSE(b->lockRecord(5));
  EXPECT_TRUE(b->lockRecord(7));
  // The table lock covers every record's byte, so the records held by the other handle are enough
  // to refuse it.
  EXPECT_FALSE(b->lockTable());
  EXPECT_TRUE(b->lockHeader(false));  // appending does not wait for record locks
  EXPECT_FALSE(a->lockHeader(false));
  b->unlockHeader();
  EXPECT_TRUE(a->lockHeader(false));
  a->unlockHeader();

  a->unlockRecord(5);
  a->unlockRecord(6);
  b->unlockRecord(7);
  ASSERT_TRUE(b->lockTable());
  EXPECT_FALSE(a->lockRecord(1));
  EXPECT_FALSE(a->lockTable());
  b->unlockTable();
  EXPECT_TRUE(a->lockRecord(1));
  // Record 0 is an error, not a lock that is merely taken: by the indexed formula its byte would
  // be 0x7FFFFFFE, the header's own.
  EXPECT_THROW(a->lockRecord(0), TableError);
}

TEST_F(DbfFileTest, PresenceLockSeparatesSharedFromExclusiveOpens) {
  DbfFile::create(file, layout, true);
  auto shared1 = DbfFile::open(file, false);
  auto shared2 = DbfFile::open(file, true);
  auto exclusive = DbfFile::open(file, false);
  EXPECT_TRUE(shared1->lockPresence(false));
  EXPECT_TRUE(shared2->lockPresence(false));
  EXPECT_FALSE(exclusive->lockPresence(true));
  // Destroying a handle gives up its presence lock, and both sharers must be gone before the
  // exclusive lock can be had.
  shared1.reset();
  shared2.reset();
  EXPECT_TRUE(exclusive->lockPresence(true));
  auto late = DbfFile::open(file, true);
  EXPECT_FALSE(late->lockPresence(false));
}

TEST_F(DbfFileTest, RecordLocksExcludeAnotherProcess) {
  auto dbf = DbfFile::create(file, layout, true);
  for (int i = 0; i < 4; ++i) dbf->appendRecord(record("R0000" + std::to_string(i)).data());
  ASSERT_TRUE(dbf->lockRecord(3));
  ASSERT_TRUE(dbf->lockHeader(false));
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Each broken expectation sets its own bit, so the exit status tells which ones failed: 5
    // means the child got both record 3 and the table lock.
    int code = 0;
    try {
      // The child opens the table itself, because the handle inherited through fork would share
      // the parent's open file and its locks.
      auto child = DbfFile::open(file, false);
      if (child->lockRecord(3)) code |= 1;
      if (!child->lockRecord(4)) code |= 2;
      if (child->lockTable()) code |= 4;
      if (child->lockHeader(false)) code |= 8;
    } catch (...) {
      code |= 16;
    }
    // _exit ends the child at once, without running the destructors and exit handlers it copied
    // from the parent or returning into the test runner. The catch above serves the same end.
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // The exit code means something only if the child ended normally and was not killed by a signal.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
