// The program's own delivery, as the build lays it beside the program: a first start installs
// from it through the set-up dialog and the application starts on the tables it brought.
#include <gtest/gtest.h>

#include <filesystem>

#include "data/appuser.h"
#include "data/data_app.h"
#include "data/ds_notes.h"
#include "tests/notes/shell/notes_fixture.h"
#include "tests/support/modal_driver.h"

namespace {

TEST(ProgramDelivery, FirstStartInstallsItAndTheApplicationStartsOnItsTables) {
  StartedApplication run;
  // A fresh account: nothing recorded, the delivery beside the program.
  run.install.setAppValue("InstallRoot", "");
  run.install.setAppValue("InstallProgram", "");
  data::APPUSER::setDeliveryFolder("");
  const std::string root = run.install.temp().path() + "share/QuorvaSoftwareSystems/QIV/";
  {
    ModalDriver user({"&INSTALL", "&OK"});
    ASSERT_TRUE(run.start());
    ASSERT_GE(user.seen.size(), 2u);
    EXPECT_EQ(user.seen[1].text, "QIV Scrivlane has been INSTALLED on your Computer.");
  }
  for (const char* file : {"media/DING.wav", "data/NOTEKEEP.FPT", "system/SysTable.CDX", "system/SysLocks.dbf"})
    EXPECT_TRUE(std::filesystem::exists(root + file)) << file;
  EXPECT_EQ(run.app->DATAMASTER->ROOT(), root);

  const data::CodeList categories{{"PERSONAL: Quotes, Lectures, Diary, ...", "000001"},
                                  {"HARDCOPY: Books, Magazines, ...", "000002"},
                                  {"INTERNET: URLs, Web references, ...", "000003"},
                                  {"OTHER: Video/Film, DVD, ...", "000004"}};
  EXPECT_EQ(run.app->CATEGORYARRAY, categories);
  ASSERT_EQ(run.app->ATTRIBUTESARRAY.size(), 1u);
  EXPECT_EQ(run.app->ATTRIBUTESARRAY[0].description.substr(0, 11), "Test:Filter");
  ASSERT_NE(run.app->NOTESSERVER, nullptr);
  EXPECT_EQ(run.app->NOTESSERVER->LASTREC(), 4u);
  // A new note gets the next code past the seeded ones.
  EXPECT_EQ(data::dataApp().PTRNEXTGET("N"), "000005");
}

}  // namespace
