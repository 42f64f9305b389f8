/*
 * Checks two jobs of the data set-up: converting an outline table of the older layout, and filling
 * the help table from HTML files. A conversion test writes an old table into the data folder, runs
 * DATASETUP or DBFUPDATECHECK, and compares the table, the code counters and the message boxes.
 * The old table has to be written after SetUp(), whose own data set-up would otherwise convert it.
 * A conversion that cannot be done must leave the old table byte for byte, so that the next start
 * can try again.
 */
#include "data/qivtables.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "data/ds_syscodes.h"
#include "tests/data/datamaster_fixture.h"

namespace {

using data::DATAMASTER;
using data::QivTables;
using dmfixture::Installation;
using dmfixture::liveRows;

struct Node {
  std::string parent, child, title;
  bool deleted = false;
};

const std::vector<std::string> kTreeFields{"PARENT", "CHILD", "CARGO", "TITLE"};

// An installation after its first data set-up, with an outline table of the older layout
// (no CARGO) in the data folder.
class OutlineConversion : public testing::Test {
 protected:
  // Also called by hand inside loops, to begin each case in a new installation after the folder of
  // the last one was removed.
  void SetUp() override {
    install.recordRoot();
    master = install.newMaster();
    ASSERT_TRUE(QivTables::DATASETUP(*master, ""));
  }

  std::string outlines() const { return install.data() + "Outlines.dbf"; }

  // The old layout is the present one less its third field, so CARGO has to stay third in
  // DBFOUTLINE. Records marked deleted remain in the file, which lets a test see whether the
  // conversion copies them.
  void makeOldOutline(const std::vector<Node>& nodes) {
    std::vector<xbase::FieldDef> fields = QivTables::DBFOUTLINE("D").fields;
    fields.erase(fields.begin() + 2);  // CARGO
    xbase::DBFILESPEC spec;
    ASSERT_TRUE(spec.CREATE(outlines(), fields)) << spec.LASTERROR();
    xbase::DBSERVER table(outlines(), false);
    for (const data::TagDef& tag : QivTables::DBFOUTLINE("I").tags)
      ASSERT_TRUE(table.CREATEORDER(tag.tag, "", tag.key));
    for (const Node& node : nodes) {
      ASSERT_TRUE(table.APPEND());
      table.FIELDPUT("PARENT", node.parent);
      table.FIELDPUT("CHILD", node.child);
      table.FIELDPUT("TITLE", node.title);
      if (node.deleted) table.DELETE();
    }
    ASSERT_TRUE(table.COMMIT());
  }

  // A counter that does not exist yet comes back as "<?>"; trailing blanks are cut off.
  std::string counter(const std::string& name) {
    data::DS_SYSCODES codes(install.system(), true);
    std::string code = codes.PTRSET(name, "");
    while (!code.empty() && code.back() == ' ') code.pop_back();
    return code;
  }

  bool hasCargo() { return dmfixture::structureOf(outlines()).size() == 8; }

  std::vector<std::string> notUpdatedBoxes() const {
    std::vector<std::string> texts;
    for (const core::InfoBoxRequest& box : install.recorder.boxes) texts.push_back(box.caption + ": " + box.text);
    return texts;
  }
  std::string notUpdated() const {
    return "QIV Notes: QIV Outliner could NOT be updated.  Current Files are unchanged and copies exist in " +
           master->PATHBACK();
  }

  Installation install;
  std::unique_ptr<DATAMASTER> master;
};

// In the old layout a note's code stands in CHILD itself. The notes are out of code order and one
// is deleted, to show that the converted table is in order and leaves that one out.
const std::vector<Node> kTree{{"!!!ROOT", "0000001", "Section"},
                              {"0000001", "1000002", "Branch"},
                              {"1000002", "N000123", "second note"},
                              {"1000002", "N000099", "deleted note", true},
                              {"1000002", "N000007", "first note"}};

TEST_F(OutlineConversion, NoteNodesAreRewrittenAndTheCountersMovedPastThem) {
  // Converted note nodes get X codes, so counter X must end at the higher of its own value and the
  // largest live note number: 123 replaces 50, but 500 stays.
  struct Case {
    std::string counterBefore;  // "" no counter X yet
    std::string counterAfter;
  };
  for (const Case& c : std::vector<Case>{{"", "000123"}, {"000050", "000123"}, {"000500", "000500"}}) {
    SetUp();
    if (!c.counterBefore.empty()) {
      data::DS_SYSCODES codes(install.system(), true);
      ASSERT_TRUE(codes.PTRINIT("X", 6));
      codes.PTRSET("X", c.counterBefore);
    }
    makeOldOutline(kTree);
    const std::string oldTable = readBytes(outlines());

    auto master2 = install.newMaster();
    ASSERT_TRUE(QivTables::DATASETUP(*master2, ""));  // the next start converts
    EXPECT_TRUE(install.recorder.boxes.empty()) << testing::PrintToString(notUpdatedBoxes());
    EXPECT_TRUE(hasCargo());
    // The node N000123 becomes X000123, keeping its number, and the note's code moves to CARGO.
    EXPECT_EQ(liveRows(outlines(), kTreeFields),
              (std::vector<std::string>{"!!!ROOT|0000001||Section", "0000001|1000002||Branch",
                                        "1000002|X000007|N000007|first note", "1000002|X000123|N000123|second note"}));
    EXPECT_EQ(dmfixture::recordCount(outlines()), 4u) << "the deleted node stays behind";
    EXPECT_EQ(counter("X"), c.counterAfter);
    // The level counters follow the codes in use: 0000001 puts counter 0 at 000001, and 1000002
    // puts counter 1 at 000002.
    EXPECT_EQ(counter("0"), "000001");
    EXPECT_EQ(counter("1"), "000002");
    EXPECT_EQ(readBytes(sys::resolvePath(master2->PATHBACK() + "Outlines.DBF")), oldTable);
    EXPECT_EQ(install.recorder.messages().back().text, "QIV Outliner has been SUCCESSFULLY updated");

    // Converted once: the next start finds CARGO and leaves the table alone.
    const std::string converted = readBytes(outlines());
    EXPECT_TRUE(QivTables::DBFUPDATECHECK(*master2));
    EXPECT_EQ(readBytes(outlines()), converted);
    std::filesystem::remove_all(install.root());
  }
}

TEST_F(OutlineConversion, WithoutNoteNodesTheNextOutlineCodeIsTheFirst) {
  makeOldOutline({{"!!!ROOT", "0000001", "Section"}});
  ASSERT_TRUE(QivTables::DBFUPDATECHECK(*master));
  // A counter holds the last code given out. Without note nodes X starts at 000000, so the first
  // code drawn is 000001; counter 0 already covers the section 0000001 and goes on with 000002.
  EXPECT_EQ(counter("X"), "000000");
  EXPECT_EQ(counter("0"), "000001");
  data::DS_SYSCODES codes(install.system(), true);
  EXPECT_EQ(codes.PTRNEXT("X"), "000001");
  EXPECT_EQ(codes.PTRNEXT("0"), "000002");
}

TEST_F(OutlineConversion, ARefusedLockLeavesTheTableForTheNextStart) {
  makeOldOutline(kTree);
  const std::string before = readBytes(outlines());
  {
    // A file lock held elsewhere makes the check return false without a box. The lock ends with
    // this block, and the next call converts the table.
    xbase::DBSERVER other(outlines(), true);
    ASSERT_TRUE(other.FLOCK());
    EXPECT_FALSE(QivTables::DBFUPDATECHECK(*master));
  }
  EXPECT_TRUE(install.recorder.boxes.empty()) << "no message";
  EXPECT_EQ(readBytes(outlines()), before);
  EXPECT_TRUE(QivTables::DBFUPDATECHECK(*master));
  EXPECT_TRUE(hasCargo());
}

TEST_F(OutlineConversion, FailuresAfterTheBackupReportAndChangeNothing) {
  // Three ways to fail: the table is open elsewhere though not locked; a row of SysCodes is
  // locked; a folder has the name of the clone file, so the clone cannot be created.
  enum class Hold { TableOpen, CounterRowLocked, CloneBlocked };
  for (Hold hold : {Hold::TableOpen, Hold::CounterRowLocked, Hold::CloneBlocked}) {
    SetUp();
    makeOldOutline(kTree);
    const std::string before = readBytes(outlines());
    {
      // Declared outside the ifs so that the file stays held during the check, and released with
      // the block, before the second try.
      std::unique_ptr<xbase::DBSERVER> holder;
      if (hold == Hold::TableOpen) holder = std::make_unique<xbase::DBSERVER>(outlines(), true);
      if (hold == Hold::CounterRowLocked) {
        data::DS_SYSCODES codes(install.system(), true);
        ASSERT_TRUE(codes.PTRINIT("X", 6));
        holder = std::make_unique<xbase::DBSERVER>(install.system() + "SysCodes.DBF", true);
        ASSERT_TRUE(holder->GOTOP() && holder->RLOCK());
      }
      if (hold == Hold::CloneBlocked) std::filesystem::create_directories(install.data() + "OutlinesClone.dbf");
      EXPECT_FALSE(QivTables::DBFUPDATECHECK(*master));
    }
    EXPECT_EQ(notUpdatedBoxes(), std::vector<std::string>{notUpdated()}) << static_cast<int>(hold);
    EXPECT_EQ(readBytes(outlines()), before);
    EXPECT_FALSE(sys::fileExists(install.data() + "OutlinesClone.cdx"));
    std::filesystem::remove_all(install.data() + "OutlinesClone.dbf");

    install.recorder.boxes.clear();
    EXPECT_TRUE(QivTables::DBFUPDATECHECK(*master)) << "tried again at the next start";
    EXPECT_TRUE(hasCargo());
    EXPECT_EQ(counter("X"), "000123");
    std::filesystem::remove_all(install.root());
  }
}

TEST_F(OutlineConversion, NothingToConvert) {
  EXPECT_TRUE(QivTables::DBFUPDATECHECK(*master)) << "no Outlines.dbf";
  ASSERT_TRUE(master->DBFOPENALL());
  const std::string created = readBytes(outlines());
  // The table made by DBFOPENALL has the present layout, so the check leaves it alone and does not
  // even create counter X.
  EXPECT_TRUE(QivTables::DBFUPDATECHECK(*master));
  EXPECT_EQ(readBytes(outlines()), created);
  EXPECT_EQ(counter("X"), "<?>");
}

// ---------------------------------------------------------------- the help table

TEST(HelpFill, OnlyFilesReadGiveRowsAndMissingCodesComeLater) {
  Installation install;
  install.recordRoot();
  const std::string help = install.temp() / "sysHelp/";
  writeBytes(help + "Default.html", "<p>default</p>");
  writeBytes(help + "SEEK.HTML", "<p>seek</p>");

  auto master = install.newMaster();
  // Only two help files exist, so two codes get a row; the others wait for a later start.
  ASSERT_TRUE(QivTables::DATASETUP(*master, help));
  const std::string table = install.system() + "SysHelp.DBF";
  EXPECT_EQ(liveRows(table, {"HELPCODE", "HELPMEMO"}),
            (std::vector<std::string>{"01|<p>default</p>", "11|<p>seek</p>"}));

  // A code that already has a row keeps its text although the file has changed; the row for the
  // new file is added at the end.
  writeBytes(help + "Default.html", "<p>changed</p>");
  writeBytes(help + "ToolTips.html", "<p>tips</p>");
  install.app.release();
  master = install.newMaster();
  ASSERT_TRUE(QivTables::DATASETUP(*master, help));
  EXPECT_EQ(liveRows(table, {"HELPCODE", "HELPMEMO"}),
            (std::vector<std::string>{"01|<p>default</p>", "11|<p>seek</p>", "03|<p>tips</p>"}));
  EXPECT_EQ(install.app.sysFilesCalls.back(), (std::vector<bool>{true, true, true}));
}

TEST(HelpFill, TheListOfCodes) {
  const auto list = QivTables::helpSources("/h/");
  ASSERT_EQ(list.size(), 35u);
  EXPECT_EQ(list.front(), (std::pair<std::string, std::string>{"01", "/h/Default.html"}));
  // Codes are not positions: the second is 03 and the 35th is 36.
  EXPECT_EQ(list[1].first, "03");
  EXPECT_EQ(list.back(), (std::pair<std::string, std::string>{"36", "/h/ProjectDesktop.html"}));
}

}  // namespace
