// What the start reports during its data set-up, before the error log has its name, as the user
// meets it at a real start: the box, and the same words in the error log once it is named.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/errormaster.h"
#include "data/qivtables.h"
#include "platform/system/file_system.h"
#include "platform/table/dbserver.h"
#include "tests/notes/shell/notes_fixture.h"
#include "tests/support/modal_driver.h"
#include "tests/support/temp_folder.h"

namespace {

// The outline table of the older layout (no CARGO) in place of the installation's.
void makeOlderOutline(const std::string& dataFolder) {
  for (const char* ext : {".dbf", ".cdx"}) std::filesystem::remove(sys::resolvePath(dataFolder + "Outlines" + ext));
  std::vector<xbase::FieldDef> fields = data::QivTables::DBFOUTLINE("D").fields;
  fields.erase(fields.begin() + 2);  // CARGO
  xbase::DBFILESPEC spec;
  ASSERT_TRUE(spec.CREATE(dataFolder + "Outlines.dbf", fields)) << spec.LASTERROR();
  xbase::DBSERVER table(dataFolder + "Outlines.dbf", false);
  for (const data::TagDef& tag : data::QivTables::DBFOUTLINE("I").tags)
    ASSERT_TRUE(table.CREATEORDER(tag.tag, "", tag.key));
  ASSERT_TRUE(table.APPEND());
  table.FIELDPUT("PARENT", "!!!ROOT");
  table.FIELDPUT("CHILD", "0000001");
  table.FIELDPUT("TITLE", "Section");
  ASSERT_TRUE(table.COMMIT());
}

// backup/ a link to the user's documents: the outliner's update, which backs its table up there
// first, is refused at every start until the link is mended. Each start says so in a box and in
// the error log (the data set-up runs before the log is named: its line was lost, and no box
// said anything), and the documents stay as they were.
TEST(StartReports, TheOutlinerUpdateRefusedForALinkedBackupFolderIsNamedInABoxAndTheLog) {
  StartedApplication run;
  ASSERT_TRUE(run.start());
  run.restart();
  makeOlderOutline(run.install.data());
  TempFolder documents;
  writeBytes(documents.path() + "OUTLINES.DBF", "the user's own");
  std::filesystem::remove_all(run.install.root() + "backup");
  std::filesystem::create_directory_symlink(documents.path(), run.install.root() + "backup");
  const std::string said = "QIV Outliner could NOT be updated: its tables could not be backed up first (";
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    if (start > 1) run.restart();
    std::vector<SeenBox> seen;
    {
      ModalDriver user({"OK", "OK", "OK"});
      ASSERT_TRUE(run.start());
      seen = user.seen;
    }
    std::string box;
    for (const SeenBox& shown : seen)
      if (shown.text.rfind(said, 0) == 0) box = shown.text;
    ASSERT_FALSE(box.empty()) << seen.size() << " boxes, none about the outliner";
    EXPECT_NE(box.find("backup is a symbolic link where a folder belongs: nothing is written through it"),
              std::string::npos)
        << box;
    EXPECT_NE(box.find("Current Files are unchanged; the update is tried again at the next start."), std::string::npos)
        << box;
    const std::string log = readBytes(run.app->ERRORMASTER->logPath());
    EXPECT_EQ(log.find(said), log.rfind(said)) << "one line for each start";
    EXPECT_NE(log.find(said), std::string::npos) << log;
    std::filesystem::remove(run.app->ERRORMASTER->logPath());
  }
  EXPECT_EQ(readBytes(documents.path() + "OUTLINES.DBF"), "the user's own");
}

}  // namespace
