// The 25 per-user options: a new user's defaults, the special rules of "ColorMode",
// "LessonsGuideNo" and the values without a default, exact logic texts, and the way back.
#include <gtest/gtest.h>

#include "core/kelregistry.h"
#include "core/sysid.h"
#include "tests/notes/shell/notes_fixture.h"
#include "core/window_keys.h"

namespace {

constexpr const char* kUser = "KEL\\QIV\\UserData\\KEL";

class UserOptions : public testing::Test {
 protected:
  void SetUp() override { app_->SYSID->USERSECTIONSETUP("KEL"); }
  void store(const std::string& name, const std::string& value) { KELREGISTRY().WRITESTRING(kUser, name, value); }
  std::string stored(const std::string& name) { return KELREGISTRY().GETSTRING(kUser, name); }

  StartedApp<QIVAPP> run_;
  std::unique_ptr<QIVAPP>& app_ = run_.app;
};

TEST_F(UserOptions, NewUserGetsTheDefaults) {
  app_->ENABLEMSG24 = true;  // as start-up sets it before the options are read
  app_->USEROPTSSETUP();
  // Read as their defaults, and none written: the exit stores what they hold then.
  EXPECT_TRUE(KELREGISTRY().GETENTRIES(kUser).empty());
  const QIVAPP& a = *app_;
  EXPECT_EQ(a.ZOOMFONTSIZE, 0);
  EXPECT_EQ(a.OUTPUTEXT, ".txt");
  EXPECT_EQ(a.NOTESBRUSHTYPE, "C");
  EXPECT_FALSE(a.ENABLEMSG24);
  EXPECT_EQ(a.BROWSERSTYLE, 0);
  EXPECT_FALSE(a.SOUNDACTIVE);
  EXPECT_EQ(a.COLORMODE(), 0);
  EXPECT_EQ(a.ZOOMWINSIZE, QSize(500, 400));
  EXPECT_EQ(a.OUTLINERSIZE, QSize(720, 400));
  EXPECT_EQ(a.RPTFONTSIZE, 10);
  EXPECT_EQ(a.LESSONSGUIDENO, 1);
  EXPECT_TRUE(a.USEMENUDESC);
  EXPECT_TRUE(a.USEHELPTIPS);
  EXPECT_TRUE(a.AUTOOPENQUERYVIEW);
  EXPECT_EQ(a.AUTOOPENWINDOWS, "");
  EXPECT_EQ(a.AUTOOPENPROJECT, "");
  EXPECT_EQ(a.ACTIVEPROJECT, "");
  EXPECT_TRUE(a.AUTOOPENQUICKLIST);
  EXPECT_TRUE(a.CONFIRMDELETIONS);
  EXPECT_EQ(a.QUICKLISTSIZE, QSize(270, 470));
  EXPECT_EQ(a.QUICKLISTFOCUS, "");
  EXPECT_EQ(a.OUTLINERFOCUS, "");
  EXPECT_EQ(a.DETAILFONTSIZE, 10);
}

TEST_F(UserOptions, SpecialRulesOfColourModeLessonsAndLogicTexts) {
  struct Colour {
    const char* stored;
    uint16_t mode;
  };
  for (const Colour& c : {Colour{"0", 3}, Colour{"1", 1}, Colour{"2", 2}, Colour{"3", 3}}) {
    store("ColorMode", c.stored);
    app_->USEROPTSSETUP();
    EXPECT_EQ(app_->COLORMODE(), c.mode) << c.stored;
  }
  struct Logic {
    const char* stored;
    bool value;
  };
  for (const Logic& l :
       {Logic{"1", true}, Logic{".T.", true}, Logic{"T", false}, Logic{"true", false}, Logic{"0", false}}) {
    store("UseMenuDesc", l.stored);
    store("EnableSound", l.stored);
    app_->USEROPTSSETUP();
    EXPECT_EQ(app_->USEMENUDESC, l.value) << l.stored;
    EXPECT_EQ(app_->SOUNDACTIVE, l.value) << l.stored;
  }
  // The lesson number is read, but the switch is what is written back.
  store("LessonsGuideNo", "5");
  app_->USEROPTSSETUP();
  EXPECT_EQ(app_->LESSONSGUIDENO, 5);
  app_->USEROPTSEXIT();
  EXPECT_EQ(stored("LessonsGuideNo"), "0");
  app_->LESSONSGUIDETOGGLE = true;
  app_->USEROPTSEXIT();
  EXPECT_EQ(stored("LessonsGuideNo"), "1");
  // "AutoOpenProject" is also the active project.
  store("AutoOpenProject", "Thesis");
  app_->USEROPTSSETUP();
  EXPECT_EQ(app_->ACTIVEPROJECT, "Thesis");
}

TEST_F(UserOptions, WrittenOptionsReadBackTheSame) {
  app_->USEROPTSSETUP();
  app_->ZOOMFONTSIZE = 12;
  app_->OUTPUTEXT = ".doc";
  app_->COLORMODE(2);
  app_->BROWSERSTYLE = 3;
  app_->ZOOMWINSIZE = QSize(610, 420);
  app_->QUICKLISTSIZE = QSize(300, 500);
  app_->AUTOOPENQUICKLIST = false;
  app_->AUTOOPENWINDOWS = "N_QUERY,N000001";
  app_->OUTLINERFOCUS = "!!!ROOT0000001";
  app_->DETAILFONTSIZE = 14;
  app_->USEROPTSEXIT();
  EXPECT_EQ(stored("ZoomWinWidth"), "610");
  EXPECT_EQ(stored("AutoOpenQuickList"), "0");

  QIVAPP::running()->ZOOMFONTSIZE = 0;
  auto& a = *app_;
  a.USEROPTSSETUP();
  EXPECT_EQ(a.ZOOMFONTSIZE, 12);
  EXPECT_EQ(a.OUTPUTEXT, ".doc");
  EXPECT_EQ(a.COLORMODE(), 2);
  EXPECT_EQ(a.BROWSERSTYLE, 3);
  EXPECT_EQ(a.ZOOMWINSIZE, QSize(610, 420));
  EXPECT_EQ(a.QUICKLISTSIZE, QSize(300, 500));
  EXPECT_FALSE(a.AUTOOPENQUICKLIST);
  EXPECT_EQ(a.AUTOOPENWINDOWS, "N_QUERY,N000001");
  EXPECT_EQ(a.OUTLINERFOCUS, "!!!ROOT0000001");
  EXPECT_EQ(a.DETAILFONTSIZE, 14);
}

TEST_F(UserOptions, OptionsThatWereNeverReadAreNotWrittenOverTheUsersOwn) {
  store("ZoomWinWidth", "610");
  store("AutoOpenWindows", windowkeys::N_QUERY);
  // The exit of a start that broke off before the log-on (the error handler's recovery).
  app_->APPEXIT();
  EXPECT_EQ(stored("ZoomWinWidth"), "610");
  EXPECT_EQ(stored("AutoOpenWindows"), windowkeys::N_QUERY);
  clearPendingQuit();
}

}  // namespace
