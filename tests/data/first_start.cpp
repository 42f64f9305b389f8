// A first start in an empty installation root, as start-up runs it: the application's data
// set-up (the data master's set-up, the system-table servers, the outline check, the help
// fill), then the opening of every table. Then a second start on what the first one left.
//
// With QIV_KEEP_DIR set, the installation root is made there (in the folder itself when it is
// missing or empty, else in a new folder inside it) and left behind, closed and committed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "data/datamaster.h"
#include "data/ds_syshelp.h"
#include "data/qivtables.h"
#include "platform/system/file_system.h"
#include "tests/data/datamaster_fixture.h"

namespace {

using dmfixture::Installation;
using dmfixture::liveRows;
using dmfixture::recordCount;
using dmfixture::structureOf;
using dmfixture::tagsOf;

std::string keptRoot() {
  const char* keep = std::getenv("QIV_KEEP_DIR");
  if (!keep || !*keep) return {};
  std::filesystem::path folder(keep);
  std::error_code error;
  if (std::filesystem::exists(folder, error) && !std::filesystem::is_empty(folder, error)) {
    const std::string made = sys::makeTemporaryFolder("first_start.", folder.string());
    if (made.empty()) return {};
    folder = made;
  }
  std::string root = std::filesystem::absolute(folder, error).string();
  return root.back() == '/' ? root : root + "/";
}

// One start of the application's tables, as start-up does it; the servers are released again
// as the application's exit releases them.
bool startOnce(Installation& install, const std::string& helpFolder) {
  auto master = install.newMaster();
  const bool setUp = data::QivTables::DATASETUP(*master, helpFolder);
  const bool opened = setUp && master->DBFOPENALL();
  install.app.release();
  install.app.master = nullptr;
  return opened;
}

std::string fields(const std::vector<xbase::FieldDef>& structure) {
  std::string s;
  for (const xbase::FieldDef& f : structure)
    s += f.name + " " + f.type + std::to_string(f.length) + "." + std::to_string(f.decimals) + "; ";
  return s;
}

TEST(FirstStart, EmptyInstallationRootGetsEveryTableAndASecondStartAppendsNothing) {
  const std::string kept = keptRoot();
  Installation install(kept);
  install.recordRoot();
  // The help texts the build ships beside the program.
  const std::string helpFolder = data::QivTables::defaultHelpFolder();

  ASSERT_TRUE(startOnce(install, helpFolder)) << testing::PrintToString(install.app.boxTexts());
  EXPECT_TRUE(install.app.errorBoxes.empty()) << testing::PrintToString(install.app.boxTexts());
  EXPECT_EQ(install.recorder.messages().back().text, "Opening Database... Successful");

  // The folders, each with the one spelling the data master gives it.
  for (const char* folder :
       {"system", "error", "backup", "archives", "media", "reports", "netmail", "download", "data"})
    EXPECT_TRUE(std::filesystem::is_directory(install.root() + folder)) << folder;

  // The seven system tables; SysCodes and SysHelp have no index.
  const std::string sys = install.system();
  EXPECT_EQ(fields(structureOf(sys + "SysLocks.DBF")),
            "NETALIAS C10.0; NETLOCKNO C10.0; NETNODE C2.0; NETSITE C2.0; NETPER C3.0; NETMSG N3.0; ");
  EXPECT_EQ(tagsOf(sys + "SysLocks.DBF"), (std::vector<std::string>{"NETLOCK UPPER(NetAlias+NetLockNo)"}));
  EXPECT_EQ(fields(structureOf(sys + "SysDBFs.DBF")), "DBFNAME C24.0; DBFDESC C30.0; ");
  EXPECT_EQ(tagsOf(sys + "SysDBFs.DBF"),
            (std::vector<std::string>{"DBFDESC UPPER(DBFdesc)", "DBFNAME UPPER(DBFname)"}));
  EXPECT_EQ(fields(structureOf(sys + "SysCDXs.DBF")),
            "CDXNAME C24.0; TAGNAME C10.0; TAGSHOW L1.0; TAGUNIQ L1.0; TAGEXPR C50.0; TAGDESC C30.0; ");
  EXPECT_EQ(tagsOf(sys + "SysCDXs.DBF"), (std::vector<std::string>{"CDXNAME UPPER(CDXname)"}));
  EXPECT_EQ(fields(structureOf(sys + "SysTable.DBF")),
            "SYSTYPE C2.0; SYSCODE C6.0; SYSMARK C1.0; SYSSORT C1.0; SYSDESC C40.0; ");
  EXPECT_EQ(tagsOf(sys + "SysTable.DBF"),
            (std::vector<std::string>{"TYPECODE SysType+SysCode", "TYPEDESC SysType+UPPER(SysDesc)",
                                      "SORTDESC SysType+SysSort+UPPER(SysDesc)", "DELETED DELETED()"}));
  EXPECT_EQ(fields(structureOf(sys + "SysUsers.DBF")),
            "USERCODE C3.0; USERNAME C30.0; USERONLINE L1.0; USERHANDLE C14.0; USERDATA C24.0; ");
  EXPECT_EQ(tagsOf(sys + "SysUsers.DBF"), (std::vector<std::string>{"USERCODE UserCode", "DELETED DELETED()"}));
  EXPECT_EQ(fields(structureOf(sys + "SysCodes.DBF")), "PTRDEFINE C1.0; PTRCODE C10.0; PTRLEN N1.0; ");
  EXPECT_EQ(fields(structureOf(sys + "SysHelp.DBF")), "HELPCODE C2.0; HELPMEMO M10.0; ");
  EXPECT_FALSE(sys::fileExists(sys + "SysCodes.CDX"));
  EXPECT_FALSE(sys::fileExists(sys + "SysHelp.CDX"));
  EXPECT_TRUE(sys::fileExists(sys + "SysHelp.FPT"));
  for (const char* name : {"SysLocks", "SysDBFs", "SysCDXs", "SysTable", "SysUsers"})
    EXPECT_TRUE(sys::fileExists(sys + name + ".CDX")) << name;
  EXPECT_EQ(recordCount(sys + "SysCodes.DBF"), 0u);
  // Every listed help code has its text, read whole from the shipped file; a code the list does
  // not hold answers the default text of "01".
  const auto sources = data::QivTables::helpSources(helpFolder);
  EXPECT_EQ(recordCount(sys + "SysHelp.DBF"), sources.size());
  {
    data::DS_SYSHELP help(sys);
    ASSERT_TRUE(help.USED());
    for (const auto& [code, file] : sources) {
      const std::string text = readBytes(file);
      EXPECT_FALSE(text.empty()) << code << " " << file;
      EXPECT_TRUE(help.hasCode(code)) << code;
      EXPECT_EQ(help.HELPGET(code), text) << code;
    }
    EXPECT_EQ(help.HELPGET("02"), readBytes(sources.front().second));
    help.CLOSE();
  }

  // The five application tables with their tags.
  const std::string data = install.data();
  EXPECT_EQ(fields(structureOf(data + "NoteKeep.dbf")),
            "TAG C1.0; NOTECODE C6.0; NOTETYPE N2.0; SOURCE C50.0; CATEGORY N2.0; DATENOTE D8.0; "
            "DAYSKEEP C4.0; DATENUKE D8.0; NOTEMEMO M10.0; ");
  EXPECT_EQ(tagsOf(data + "NoteKeep.dbf"),
            (std::vector<std::string>{"NOTECODE NoteCode", "SOURCE Upper(PadR(Source,20))",
                                      "DATENOTE Descend(DTOS(DateNote))", "TAG Tag", "DELETED Deleted()"}));
  EXPECT_TRUE(sys::fileExists(data + "NoteKeep.fpt"));
  EXPECT_EQ(fields(structureOf(data + "Attribs.dbf")), "NOTECODE C6.0; SYSCODE C6.0; ");
  EXPECT_EQ(tagsOf(data + "Attribs.dbf"),
            (std::vector<std::string>{"NOTECODE NoteCode+SysCode", "SYSCODE SysCode+NoteCode", "DELETED Deleted()"}));
  for (const char* tree : {"Outlines.dbf", "QLists.dbf"}) {
    EXPECT_EQ(fields(structureOf(data + tree)),
              "PARENT C7.0; CHILD C7.0; CARGO C10.0; ISELECT N2.0; IOVERLAY N2.0; ISTATE N2.0; STYLE N2.0; "
              "TITLE C80.0; ")
        << tree;
    EXPECT_EQ(tagsOf(data + tree), (std::vector<std::string>{"PARENT Parent+Child", "DELETED Deleted()"})) << tree;
  }
  EXPECT_EQ(fields(structureOf(data + "Projects.dbf")), "PROJNAME C24.0; NOTECODE C7.0; ");
  EXPECT_EQ(tagsOf(data + "Projects.dbf"),
            (std::vector<std::string>{"PROJNAME Upper(ProjName)", "NOTECODE NoteCode+Upper(PadR(ProjName,5))",
                                      "DELETED Deleted()"}));

  // The catalogues: five tables, fifteen tags.
  const std::vector<std::string> tables{"NOTEKEEP", "ATTRIBS", "OUTLINES", "QLISTS", "PROJECTS"};
  EXPECT_EQ(liveRows(sys + "SysDBFs.DBF", {"DBFNAME"}), tables);
  const std::vector<std::string> catalogue{
      "NOTEKEEP|NoteCode|NoteCode|T|F|Internal Note Code", "NOTEKEEP|Source|Upper(PadR(Source,20))|T|F|Note Source",
      // The description is 32 characters; the catalogue's TAGDESC holds 30.
      "NOTEKEEP|DateNote|Descend(DTOS(DateNote))|T|F|Note EditDate + Source (partia",
      "NOTEKEEP|Tag|Tag|F|F|Tagged Records", "NOTEKEEP|Deleted|Deleted()|F|F|Internal Delete Code",
      "ATTRIBS|NoteCode|NoteCode+SysCode|T|F|Note Code by SysCode",
      "ATTRIBS|SysCode|SysCode+NoteCode|T|F|SysCode by Note Code", "ATTRIBS|Deleted|Deleted()|F|F|Internal Delete Code",
      "OUTLINES|Parent|Parent+Child|T|F|Outline Parent and Child",
      "OUTLINES|Deleted|Deleted()|F|F|Internal Delete Code", "QLISTS|Parent|Parent+Child|T|F|Outline Parent and Child",
      "QLISTS|Deleted|Deleted()|F|F|Internal Delete Code", "PROJECTS|ProjName|Upper(ProjName)|T|F|Project Name",
      "PROJECTS|NoteCode|NoteCode+Upper(PadR(ProjName,5))|T|F|Notes within Project",
      "PROJECTS|Deleted|Deleted()|F|F|Internal Delete Code"};
  EXPECT_EQ(liveRows(sys + "SysCDXs.DBF", {"CDXNAME", "TAGNAME", "TAGEXPR", "TAGSHOW", "TAGUNIQ", "TAGDESC"}),
            catalogue);

  // A second start finds everything and appends nothing.
  ASSERT_TRUE(startOnce(install, helpFolder)) << testing::PrintToString(install.app.boxTexts());
  EXPECT_TRUE(install.app.errorBoxes.empty()) << testing::PrintToString(install.app.boxTexts());
  EXPECT_EQ(recordCount(sys + "SysDBFs.DBF"), 5u);
  EXPECT_EQ(recordCount(sys + "SysCDXs.DBF"), 15u);
  EXPECT_EQ(liveRows(sys + "SysCDXs.DBF", {"CDXNAME", "TAGNAME", "TAGEXPR", "TAGSHOW", "TAGUNIQ", "TAGDESC"}),
            catalogue);
  for (const char* table : {"NoteKeep.dbf", "Attribs.dbf", "Outlines.dbf", "QLists.dbf", "Projects.dbf"})
    EXPECT_EQ(recordCount(data + table), 0u) << table;
  EXPECT_EQ(recordCount(sys + "SysHelp.DBF"), sources.size());

  if (!kept.empty()) std::cout << "Installation root kept in " << install.root() << "\n";
}

}  // namespace
