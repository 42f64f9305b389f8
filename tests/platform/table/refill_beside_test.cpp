// Another program emptying a table and filling it again (ZAP and appends under its table lock)
// while our handles walk it and read its memos: a memo is shown only with the record it belongs
// to, steps back to the top never fail on records that went, and a writer held in the middle of
// its change past our wait leaves the table in use, not damaged.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/table/cdx_index.h"
#include "platform/table/dbf_file.h"
#include "platform/table/dbserver.h"
#include "platform/table/fpt_file.h"
#include "platform/table/key_expression.h"
#include "platform/table/wait_policy.h"
#include "test_support.h"

using namespace xbase;
using namespace xbase_test;

namespace {

// NAME at 1, N at 9, NOTE at 15 of each record.
const std::vector<FieldDef> kRefillFields = {{"NAME", 'C', 8, 0}, {"N", 'N', 6, 0}, {"NOTE", 'M', 10, 0}};

// The record of generation `generation`, number i: its name, and a memo that names it, so that a
// memo shown with another record is seen. Every memo fills one block: record i's memo lies at the
// same block in every generation, where the record of the generation before had its own.
std::string refillName(int generation, int i) { return "g" + std::to_string(generation) + "r" + std::to_string(i); }
std::string memoNaming(const std::string& name) { return "memo of " + name; }

std::string refillTable(const std::string& dir, int rows) {
  const std::string path = dir + "Refill.dbf";
  DBFILESPEC spec;
  EXPECT_TRUE(spec.CREATE(path, kRefillFields));
  DBSERVER db(path, false);
  EXPECT_TRUE(db.CREATEORDER("N", "", "N")) << db.LASTERROR();
  EXPECT_TRUE(db.CREATEORDER("Name", "", "Upper(Name)")) << db.LASTERROR();
  EXPECT_TRUE(db.BATCHBEGIN());
  for (int i = 1; i <= rows; ++i) {
    EXPECT_TRUE(db.APPEND());
    db.FIELDPUT("NAME", refillName(0, i));
    db.FIELDPUT("N", double(i));
    db.FIELDPUT("NOTE", memoNaming(refillName(0, i)));
  }
  EXPECT_TRUE(db.BATCHEND()) << db.LASTERROR();
  return path;
}

std::string beside(const std::string& path, const char* extension) {
  return path.substr(0, path.size() - 4) + extension;
}

// Another program of the format, in a child process, as the other engine orders a ZAP: under its
// table lock, the count to 0 and the data file cut, the memo file emptied, then (once `hold`
// answers) the index emptied under its update lock, then the records of the next generation
// appended one by one with their memos and keys, then the table lock given up.
struct RefillRound {
  int generation;
  int rows;
};
void refillAsAnotherProgram(const std::string& path, const RefillRound& round, const std::function<void()>& hold) {
  auto dbf = DbfFile::open(path, false);
  auto fpt = FptFile::open(beside(path, ".fpt"), false);
  auto cdx = CdxIndex::open(beside(path, ".cdx"), false);
  AppendElsewhere other(*dbf, *cdx);
  while (!dbf->lockTable()) usleep(1000);
  dbf->zap();
  fpt->zap();
  hold();
  if (!cdx->lockForUpdate(true)) _exit(5);
  cdx->zap();
  cdx->unlockAfterUpdate();
  for (int r = 1; r <= round.rows; ++r) {
    std::string record(dbf->recordLength(), ' ');
    const std::string name = refillName(round.generation, r), number = std::to_string(r);
    const std::string block = std::to_string(fpt->store(memoNaming(name), FptFile::Extent{}, false));
    record.replace(1, name.size(), name);
    record.replace(9 + 6 - number.size(), number.size(), number);
    record.replace(15 + 10 - block.size(), block.size(), block);
    if (other.append(record) == 0) _exit(6);
  }
  dbf->unlockTable();
}

// The rounds in a child process, back to back; it ends with 0 when all went through.
pid_t refillElsewhere(
    const std::string& path, const std::vector<RefillRound>& rounds, const std::function<void()>& hold = [] {}) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  // Nothing of the child may reach the test runner it was forked from.
  try {
    for (const RefillRound& round : rounds) refillAsAnotherProgram(path, round, hold);
  } catch (...) {
    _exit(9);
  }
  _exit(0);
}

std::string trimmed(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// The memo shown, read before the name (a memo read may read the record again): it names the
// record shown, or the record is gone and both are empty. Answers the name.
std::string expectOwnMemo(DBSERVER& db) {
  const Value memo = db.FIELDGET("NOTE");
  EXPECT_TRUE(db.LASTERROR().empty()) << "record " << db.RECNO() << ": " << db.LASTERROR();
  const std::string name = trimmed(std::get<std::string>(db.FIELDGET("NAME")));
  const std::string text = std::get<std::string>(memo);
  if (name.empty()) {
    EXPECT_EQ(text, "") << "record " << db.RECNO() << " is gone, yet shows a memo";
  } else {
    EXPECT_EQ(text, memoNaming(name)) << "record " << db.RECNO() << " shows another record's memo";
  }
  return name;
}

}  // namespace

// Our handle read a record, then the other program emptied the table and filled it again (its
// record of that number is another now, whose memo lies in the blocks ours named): the memo read
// shows the record as it now stands with its own memo, or nothing for a record now gone; a step
// back from a record past the new count goes on from the new last record, and a step back at the
// top stops there. Nothing is reported as damage.
TEST(RefillBesideTest, AfterAnotherProgramsRefillAMemoIsShownOnlyWithItsOwnRecord) {
  struct Case {
    const char* what;
    bool readOnly;
    const char* order;  // "" natural
    uint32_t standOn;
    int refill;
    std::function<void(DBSERVER& db)> then;
    std::function<void(DBSERVER& db)> before = [](DBSERVER&) {};  // on the record, before the refill
  };
  const auto memoOfRecordStoodOn = [](DBSERVER& db) {
    EXPECT_EQ(expectOwnMemo(db), refillName(1, 5)) << "the record of the new generation";
  };
  const auto memoOfRecordGone = [](DBSERVER& db) { EXPECT_EQ(expectOwnMemo(db), ""); };
  const auto stepBack = [](uint32_t lands) {
    return [lands](DBSERVER& db) {
      EXPECT_TRUE(db.SKIP(-1)) << db.LASTERROR();
      EXPECT_TRUE(db.LASTERROR().empty()) << db.LASTERROR();
      EXPECT_EQ(db.RECNO(), lands);
      expectOwnMemo(db);
    };
  };
  const auto stepBackAtTheTop = [](DBSERVER& db) {
    EXPECT_FALSE(db.SKIP(-1));
    EXPECT_TRUE(db.LASTERROR().empty()) << db.LASTERROR();
    EXPECT_TRUE(db.BOF());
    EXPECT_EQ(db.RECNO(), 1u);
    expectOwnMemo(db);
  };
  // Name, memo and number of one record, read together as a caller that reads several fields
  // of one record reads them (the query view's launch reads the type, the memo and the source):
  // read one by one, the name would be the record read before and the memo the one now there.
  const auto fieldsTogether = [](const std::string& name, double n) {
    return [name, n](DBSERVER& db) {
      const std::vector<Value> fields = db.FIELDSGET({"NAME", "NOTE", "N"});
      ASSERT_EQ(fields.size(), 3u) << db.LASTERROR();
      EXPECT_EQ(trimmed(std::get<std::string>(fields[0])), name);
      EXPECT_EQ(std::get<std::string>(fields[1]), name.empty() ? "" : memoNaming(name));
      EXPECT_EQ(std::get<double>(fields[2]), n);
    };
  };
  const Case cases[] = {
      {"a read-only handle's fields of one record", true, "", 5, 20, fieldsTogether(refillName(1, 5), 5)},
      {"a writable handle's fields of one record", false, "Name", 5, 20, fieldsTogether(refillName(1, 5), 5)},
      {"the fields of a record now gone", true, "", 5, 3, fieldsTogether("", 0)},
      {"a read-only handle's memo", true, "", 5, 20, memoOfRecordStoodOn},
      {"a writable handle's memo, ordered", false, "Name", 5, 20, memoOfRecordStoodOn},
      {"the memo of a record now gone", false, "", 5, 3, memoOfRecordGone},
      {"a step back from past the new count", true, "", 30, 20, stepBack(20)},
      {"a step back at the top", false, "", 1, 20, stepBackAtTheTop},
      {"a step back at the top, ordered", false, "N", 1, 20, stepBackAtTheTop},
      {"the memo of a record this handle changed", false, "", 5, 20,
       [](DBSERVER& db) {
         // The change cannot be kept and the record read again: the memo is refused, not shown.
         EXPECT_FALSE(std::holds_alternative<std::string>(db.FIELDGET("NOTE")));
         EXPECT_NE(db.LASTERROR().find("record 5 was changed by another writer"), std::string::npos) << db.LASTERROR();
         EXPECT_EQ(trimmed(std::get<std::string>(db.FIELDGET("NAME"))), refillName(0, 5));
       },
       [](DBSERVER& db) { ASSERT_TRUE(db.FIELDPUT("N", 500.0)) << db.LASTERROR(); }},
      {"a step back at the top of a table now empty", false, "", 1, 0,
       [](DBSERVER& db) {
         EXPECT_FALSE(db.SKIP(-1));
         EXPECT_TRUE(db.LASTERROR().empty()) << db.LASTERROR();
         EXPECT_TRUE(db.EOF());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = refillTable(dir.path(), 40);
    DBSERVER db(path, true, c.readOnly);
    ASSERT_TRUE(db.USED()) << db.LASTERROR();
    ASSERT_TRUE(*c.order ? db.SETORDER(std::string_view(c.order)) : db.SETORDER(0));
    ASSERT_TRUE(db.GOTO(c.standOn)) << db.LASTERROR();
    ASSERT_EQ(trimmed(std::get<std::string>(db.FIELDGET("NAME"))), refillName(0, int(c.standOn)));
    c.before(db);
    EXPECT_EQ(waitFor(refillElsewhere(path, {{1, c.refill}})), 0);
    c.then(db);
  }
}

// The other program empties and fills the table round after round while our handles walk it
// both ways in natural order and by name, reading each record's memo: no memo is ever shown with
// another record, and no step fails. Bounded by the rounds the child makes and a count of walks.
TEST(RefillBesideTest, WalksBesideRoundsOfRefillsNeverShowAnotherRecordsMemo) {
  TempDir dir;
  const std::string path = refillTable(dir.path(), 60);
  std::vector<RefillRound> rounds;
  for (int g = 1; g <= 120; ++g) rounds.push_back({g, 20 + (g * 17) % 50});
  // Open before the other program starts: the walks, not the opens, are what this looks at.
  DBSERVER natural(path, true, true), byName(path, true);
  ASSERT_TRUE(natural.USED() && byName.USED()) << natural.LASTERROR() << byName.LASTERROR();
  ASSERT_TRUE(natural.SETORDER(0) && byName.SETORDER("Name"));
  // Each round's table stays empty a moment (as a program that takes its time between the data and
  // the index), so that walks meet the rounds half-way.
  const pid_t pid = refillElsewhere(path, rounds, [] { usleep(1000); });
  int steps = 0, walksThatMetARefill = 0;
  bool childDone = false;
  for (int walk = 0; walk < 400 && !childDone; ++walk) {
    DBSERVER& db = walk % 2 == 0 ? natural : byName;
    const bool backwards = walk % 4 >= 2;
    ASSERT_TRUE((backwards ? db.GOBOTTOM() : db.GOTOP()) || db.EOF()) << db.LASTERROR();
    // The generations of the records the walk met ("g<generation>r<number>"), -1 for one gone.
    std::set<int> generations;
    for (int step = 0; step < 120 && !db.EOF() && !(backwards && db.BOF()); ++step, ++steps) {
      const std::string name = expectOwnMemo(db);
      generations.insert(name.empty() ? -1 : std::atoi(name.c_str() + 1));
      if (::testing::Test::HasFailure()) break;
      db.SKIP(backwards ? -1 : 1);
      ASSERT_TRUE(db.LASTERROR().empty()) << db.LASTERROR();
    }
    if (::testing::Test::HasFailure()) break;
    if (generations.size() > 1) ++walksThatMetARefill;
    int status = 0;
    childDone = waitpid(pid, &status, WNOHANG) == pid;
    if (childDone) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
  }
  if (!childDone) {
    EXPECT_EQ(waitFor(pid), 0);
  }
  EXPECT_GT(steps, 0);
  EXPECT_GT(walksThatMetARefill, 0) << "no walk met a refill: the test looked at nothing";
}

// Another program in the middle of an index update, in a child process: an update that moves
// the index's counter and changes nothing it holds (the first key of tag N taken out and put
// back), then another that stops with the tag list's root page as a half-written page looks
// (bytes of 0xFF) until `hold` answers, when the page is put back and the update ends.
pid_t updateIndexElsewhere(const std::string& path, const std::function<void()>& hold) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  try {
    const std::string cdxPath = beside(path, ".cdx");
    auto cdx = CdxIndex::open(cdxPath, false);
    if (!cdx->lockForUpdate(true)) _exit(5);
    KeyEntry first;
    if (!cdx->tag(0).first(first) || !cdx->tag(0).remove(first.key, first.recno)) _exit(6);
    cdx->tag(0).insert(first.key, first.recno);
    cdx->unlockAfterUpdate();
    if (!cdx->lockForUpdate(true)) _exit(7);
    const int fd = ::open(cdxPath.c_str(), O_RDWR | O_CLOEXEC);
    unsigned char root[4];
    if (fd < 0 || pread(fd, root, 4, 0) != 4) _exit(8);
    const off_t at = off_t(root[0] | root[1] << 8 | root[2] << 16 | uint32_t(root[3]) << 24);
    std::string page(512, '\0');
    const std::string broken(512, '\xFF');
    if (pread(fd, page.data(), 512, at) != 512 || pwrite(fd, broken.data(), 512, at) != 512) _exit(9);
    hold();
    if (pwrite(fd, page.data(), 512, at) != 512) _exit(10);
    close(fd);
    cdx->unlockAfterUpdate();
  } catch (...) {
    _exit(11);
  }
  _exit(0);
}

// Another program stops in the middle of a change for longer than our wait: inside its ZAP (the
// table lock held, the data file emptied, its index not yet), or inside an index update with a
// page half-written. A new open and a walk of a handle open before say the table is in use,
// never damaged; once the program is done, that handle walks and writes again with every
// record keyed (nothing held against it).
TEST(RefillBesideTest, AWriterHeldInTheMiddleOfAChangePastTheWaitLeavesTheTableInUseNotDamaged) {
  const SeamsInForce shortWait(std::chrono::milliseconds(200));
  struct Case {
    const char* what;
    std::function<pid_t(const std::string& path, const std::function<void()>& hold)> start;
  };
  const Case cases[] = {
      {"inside its ZAP",
       [](const std::string& path, const std::function<void()>& hold) {
         return refillElsewhere(path, {{1, 3}}, hold);
       }},
      {"inside an index update", updateIndexElsewhere},
  };
  const auto expectInUse = [](const std::string& error) {
    EXPECT_NE(error.find("in use elsewhere"), std::string::npos) << error;
    EXPECT_EQ(error.find("damaged"), std::string::npos) << error;
    EXPECT_EQ(error.find("lacks"), std::string::npos) << error;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = refillTable(dir.path(), 20);
    DBSERVER writer(path, true);
    ASSERT_TRUE(writer.USED()) << writer.LASTERROR();
    ASSERT_TRUE(writer.SETORDER("Name") && writer.GOTO(7));
    int held[2], release[2];
    ASSERT_EQ(pipe(held), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t pid = c.start(path, [&] {
      char r;
      if (write(held[1], "h", 1) != 1 || read(release[0], &r, 1) != 1) _exit(12);
    });
    char h;
    ASSERT_EQ(read(held[0], &h, 1), 1);
    for (const bool readOnly : {true, false}) {
      SCOPED_TRACE(readOnly ? "a read-only open" : "a writable open");
      DBSERVER other(path, true, readOnly);
      EXPECT_FALSE(other.USED());
      expectInUse(other.LASTERROR());
    }
    EXPECT_FALSE(writer.GOTOP());
    expectInUse(writer.LASTERROR());
    ASSERT_EQ(write(release[1], "r", 1), 1);
    EXPECT_EQ(waitFor(pid), 0);
    for (int fd : {held[0], held[1], release[0], release[1]}) close(fd);

    EXPECT_EQ(walk(writer).size(), writer.LASTREC());
    EXPECT_TRUE(writer.LASTERROR().empty()) << writer.LASTERROR();
    ASSERT_TRUE(writer.APPEND()) << writer.LASTERROR();
    ASSERT_TRUE(writer.FIELDPUT("NAME", std::string("ours")) && writer.FIELDPUT("NOTE", memoNaming("ours")));
    ASSERT_TRUE(writer.UNLOCK() && writer.COMMIT()) << writer.LASTERROR();
    ASSERT_TRUE(writer.GOTO(2) && writer.RLOCK()) << writer.LASTERROR();
    ASSERT_TRUE(writer.FIELDPUT("N", 99.0) && writer.UNLOCK() && writer.COMMIT()) << writer.LASTERROR();
    writer.CLOSE();
    expectTagsAgree(path);
  }
}
