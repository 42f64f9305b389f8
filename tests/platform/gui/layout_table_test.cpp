/*
 * Checks how layout text becomes a table of form and controls, and how layouts are found by name.
 * The parser tests work on strings alone: one reads a sample with each optional part, the other
 * runs through malformed tables and compares the messages. The loading test writes layout files
 * into a temporary folder and points the resource folder there, which is state shared by the whole
 * program and has to be reset at the end.
 */
#include <gtest/gtest.h>

#include "platform/gui/layout_table.h"
#include "platform/gui/resource_locator.h"
#include "platform/runtime/runtime_error.h"
#include "tests/support/temp_folder.h"

namespace {

// A raw string, so \| and \n reach the parser as two characters each and it is the parser that
// turns them into a bar and a line break.
const char* const kLayout = R"(# a comment
dialog | _dlgSample | - | Sample \| caption | 0 0 200 100 | dlu modal sysmenu | MS Sans Serif, 10
100 | FixedText  | _TEXT | "  keeps blanks  " | 5 6 70 10 | center |
101 | PushButton | _PB_OK | &OK | 10 80 40 12 | default tabstop | Arial, 9, bold, italic
102 | MultiLineEdit | - | one\ntwo | 1 2 3 4 | |
103 | SingleLineEdit | _SLE_TITLE | | 1 2 3 4 | border | | TITLE
)";

TEST(LayoutTable, ParsesFormControlsEscapesAndFonts) {
  gui::LayoutTable t;
  std::string error;
  ASSERT_TRUE(gui::LayoutStore::parse(kLayout, t, &error)) << error;
  EXPECT_EQ(t.kind, "dialog");
  EXPECT_EQ(t.name, "_dlgSample");
  EXPECT_EQ(t.caption, "Sample | caption");
  EXPECT_EQ(t.rect.size(), QSize(200, 100));
  EXPECT_TRUE(t.dialogUnits());
  EXPECT_TRUE(t.hasStyle("MODAL"));
  EXPECT_EQ(t.font.face, "MS Sans Serif");
  EXPECT_EQ(t.font.points, 10);
  ASSERT_EQ(t.controls.size(), 4u);
  EXPECT_EQ(t.controls[0].caption, "  keeps blanks  ");
  EXPECT_TRUE(t.controls[0].hasStyle("center"));
  // Names are found without regard to case: the table holds _PB_OK.
  const gui::ControlSpec* ok = t.find("_pb_ok");
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->id, 101);
  EXPECT_EQ(ok->rect, QRect(10, 80, 40, 12));
  EXPECT_TRUE(ok->font.bold);
  EXPECT_TRUE(ok->font.italic);
  EXPECT_EQ(ok->font.points, 9);
  EXPECT_EQ(t.find(102)->caption, "one\ntwo");
  // A dash in the name column stands for no name; such a control can be found by its id alone.
  EXPECT_TRUE(t.find(102)->name.empty());
  // The field column is optional: seven columns name no field.
  EXPECT_EQ(t.find(103)->field, "TITLE");
  EXPECT_EQ(t.find(101)->field, "");
}

TEST(LayoutTable, RefusesMalformedTablesSayingWhichLine) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"100 | FixedText | _A | x | 0 0 1 1 | |", "line 1: the first record must be"},
      {"dialog | d | - | | 0 0 1 |", "line 1: bad rectangle"},
      {"dialog | d | - | | 0 0 1 1 | | Arial, big", "line 1: bad font"},
      {"dialog | d | - | | 0 0 1 1\nx | FixedText | _A | | 0 0 1 1", "line 2: bad control id"},
      {"dialog | d | - | | 0 0 1 1\n5 | FixedText | _A | | 0 0 1 1\n5 | FixedText | _B | | 0 0 1 1",
       "line 3: control id 5 used twice"},
      {"dialog | d | - | | 0 0 1 1\n5 | FixedText | _A | | 0 0 1 1\n6 | FixedText | _a | | 0 0 1 1",
       "line 3: control name _a used twice"},
      {"dialog | d | - | | 0 0 1 1\n5 | | _A | | 0 0 1 1", "line 2: control 5 has no class"},
      {"dialog | d | - | | 0 0 -1 1", "line 1: bad rectangle"},
      {"dialog | d | - | | 0 0 1 1 | | | NOTES", "line 1: the form names no field"},
      {"dialog | d | - | | 0 0 1 1\n5 | FixedText | _A | | 0 0 1 1 | | | F | extra", "line 2: more than 8 fields"},
      {"# only a comment", "no \"dialog\" or \"window\" record"},
  };
  // Each case gets a fresh table and message, so nothing carries over. Only part of the message is
  // compared. Lines count from 1, and _A and _a clash because names ignore case.
  for (const Case& c : cases) {
    gui::LayoutTable t;
    std::string error;
    EXPECT_FALSE(gui::LayoutStore::parse(c.text, t, &error)) << c.text;
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.text << " -> " << error;
  }
}

TEST(LayoutTable, LoadsByNameWithoutRegardToCaseAndReportsMissingOnes) {
  TempFolder dir;
  // Folder and file are spelled differently from the names asked for below, so on a file system
  // that minds case the lookup itself has to ignore it.
  writeBytes(dir / "Layouts/_DLGCASE.LAYOUT", "dialog | _dlgCase | - | Hello | 0 0 10 10 | |\n");
  writeBytes(dir / "Layouts/_dlgBroken.layout", "dialog | _dlgBroken | - | | 0 0 x 10\n");
  gui::setResourceDir(dir.path());
  EXPECT_EQ(gui::LayoutStore::load("_dlgcase").caption, "Hello");
  // The same address, not just equal content: a layout is held once, whichever spelling asks for
  // it.
  EXPECT_EQ(&gui::LayoutStore::load("_dlgCase"), &gui::LayoutStore::load("_DLGCASE"));
  EXPECT_THROW(gui::LayoutStore::load("_dlgNowhere"), runtime::RuntimeError);
  try {
    gui::LayoutStore::load("_dlgBroken");
    ADD_FAILURE() << "a malformed layout loaded";
  } catch (const runtime::RuntimeError& e) {
    // The parser's own message has to survive in the exception, or nobody could tell what is wrong
    // with the file.
    EXPECT_NE(std::string(e.what()).find("bad rectangle"), std::string::npos) << e.what();
  }
  // Keeps later tests in this program from looking in the temporary folder, which goes away with
  // dir.
  gui::setResourceDir({});
}

}  // namespace
