// The notes output dialog offscreen: how it opens in notes and in outline mode, what WRITE hands
// back, the include boxes of the outline forms, the file names it remembers in the settings
// store, and the query view's Print from the dialog to a text file and to the printer (a PDF).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <stdexcept>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextEdit>

#include "core/date.h"
#include "core/kelregistry.h"
#include "data/ds_notes.h"
#include "notes/shell/dlgnotesoutput.h"
#include "notes/shell/notes_app.h"
#include "notes/shell/qivapp.h"
#include "output/paramsprint.h"
#include "platform/gui/busy_pointer.h"
#include "platform/gui/kelprintingdevice.h"
#include "platform/gui/progress_dialog.h"
#include "platform/gui/text_boundary.h"
#include "tests/support/modal_driver.h"
#include "tests/support/pdf_text.h"
#include "tests/support/tables.h"
#include "tests/support/test_app.h"
#include "tests/support/text_fit.h"
#include "windows/comboboxreg.h"
#include "windows/slefilepath.h"

namespace {

// The settings section where the file-name box keeps its list. The first dialog test holds the
// box's REGSECTION to it, and the remembered-names test reads Fil1 to Fil3 from it directly.
constexpr const char* kMru = "KEL\\QIV\\AppData\\MRU";

// The notes application's object with its status-bar messages noted.
class OutputApp : public QIVAPP {
 public:
  // Collects the text instead of passing it to the base class, so a test can compare what the
  // output code reported, in order, after the call has returned.
  void MSG24(const std::string& text) override { messages.push_back(text); }
  std::vector<std::string> messages;
};

// Starts the notes application with a temporary installation for each test. Google Test makes a
// new fixture object per test, so settings, tables and remembered file names do not carry over
// from one test to the next.
class NotesOutputDialog : public testing::Test {
 protected:
  // The application has to be running before its options can be set, and both options are set
  // before a test opens a dialog. The extension set here is the one defaultName() ends with.
  void SetUp() override {
    run_.startUp();
    app().OUTPUTEXT = ".txt";
    app().USEHELPTIPS = true;
  }
  OutputApp& app() { return *run_.app; }
  std::string reports() { return app().dataSide().PATHRPT(); }
  // substr(2) drops the century from the date string: 20240305 becomes 240305 and the name is
  // QIV240305.txt.
  static std::string defaultName() { return "QIV" + Date::today().dtos().substr(2) + ".txt"; }

  // The dialog as a caller shows it, run without blocking the test.
  static std::unique_ptr<DLGNOTESOUTPUT> open(bool outline = false, const std::string& label = "") {
    // Not modal, so show() returns and the test itself can click and type. The caller owns the
    // dialog, which therefore stays readable after WRITE or EXIT has ended it: result() and
    // PRINTPARAMS are checked then.
    auto dialog = std::make_unique<DLGNOTESOUTPUT>(nullptr, outline, label);
    dialog->setModal(false);
    dialog->show();
    return dialog;
  }
  // Clicks a radio button or check box on its indicator (the control is wider than its caption).
  static void click(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
  }
  // Types with real key events, so the box goes through what a user's typing causes. Selecting all
  // and pressing Backspace clears the old name first; with an empty text no further key is sent
  // and the box stays empty, which the empty-name case relies on.
  static void typeName(DLGNOTESOUTPUT& d, const QString& text) {
    QLineEdit* edit = d._CBOX_FILENAME->lineEdit();
    // Focus moves, and the box hears of it, only in the active window.
    d.activateWindow();
    // A failure here leaves only this helper: the calling test goes on with the name unchanged.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
  }
  static std::vector<std::string> tips(const std::vector<QRadioButton*>& buttons) {
    std::vector<std::string> out;
    for (const QRadioButton* b : buttons) out.push_back(b->toolTip().toStdString());
    return out;
  }
  // The captions in the order of the options. text() keeps the "&" that marks the shortcut letter,
  // so the expected strings contain it too.
  static std::vector<std::string> captions(const DLGNOTESOUTPUT& d) {
    std::vector<std::string> out;
    for (const QRadioButton* b : {d._RB_Option1, d._RB_Option2, d._RB_Option3, d._RB_Option4, d._RB_Option5})
      out.push_back(b->text().toStdString());
    return out;
  }

  // Holds the running application and its installation folder. As a base-class member it outlives
  // the members of a derived fixture, so an open notes table there is destroyed before the
  // application is.
  StartedApp<OutputApp> run_;
};

// A notes dialog takes its notes part once, when it is made: under another application it is
// refused rather than made to do nothing.
TEST(NotesPart, IsNotTakenFromAnotherApplication) {
  // A plain TEST without the fixture, which would start the notes application, under which the
  // dialog opens normally. The refusal is checked both at the lookup and through the dialog's
  // constructor.
  TestApp other;
  EXPECT_THROW(notes::NotesApp::of(&other), std::logic_error);
  EXPECT_THROW(DLGNOTESOUTPUT(nullptr), std::logic_error);
}

TEST_F(NotesOutputDialog, OpensWithTheCaptionsTipsAndDefaultsOfItsMode) {
  struct Case {
    bool outline;
    std::string label;
    std::string group;
    std::vector<std::string> captions;
    std::string firstTip;
    std::string checked;
  };
  // One row for each mode. In outline mode the label becomes part of the last two captions ("Draft
  // Fragment"), and the option chosen at the start is the second rather than the third.
  const Case cases[] = {
      {false,
       "",
       "Notes Group",
       {"Current &Note Only", "&Tagged in (Filtered) List", "Notes in (Filtered) &List", "Entire Tagged L&ibrary",
        "Entire Notes Li&brary"},
       "Write or Print only the one highlighted Note in Query View",
       "_RB_Option3"},
      {true,
       "Fragment",
       "Outline Forms",
       {"&Skeletal Outline", "Full Notes &Outline", "&Numbered Outline", "&Draft Fragment",
        "Draft Fragment, &Auto-Intro"},
       "Write or Print brief Outline Form, showing Branches without full Note Detail",
       "_RB_Option2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    auto d = open(c.outline, c.label);
    EXPECT_EQ(d->windowTitle().toStdString(), "QIV Scrivlane Output Options");
    EXPECT_EQ(d->_MLE_WRITENOTES->toPlainText().toStdString(),
              "QIV Scrivlane will compile your notes into various types of Rough Drafts, which can be printed or "
              "opened by MS-Word or your Text Editor for Presentation editing and formatting.");
    EXPECT_EQ(d->_RBG_NOTESSELECTION->title().toStdString(), c.group);
    EXPECT_EQ(captions(*d), c.captions);
    EXPECT_EQ(d->_RB_Option1->toolTip().toStdString(), c.firstTip);
    EXPECT_EQ(d->notesSelectionValue(), c.checked);
    EXPECT_EQ(d->writeNotesToValue(), "_RB_FileDocument");
    // The button has to be named through the base class, because DLGNOTESOUTPUT has a method of
    // the same name that hides it; a later test calls that method as _PB_WRITE().
    EXPECT_EQ(d->_DLGNOTESOUTPUT::_PB_WRITE->text().toStdString(), "&WRITE");
    EXPECT_TRUE(d->_CK_INCLUDESOURCE->isChecked());
    EXPECT_FALSE(d->_CK_INCLUDEATTRIBUTES->isChecked());
    EXPECT_TRUE(d->_CK_INCLUDESOURCE->isEnabled());
    EXPECT_TRUE(d->_ICON_PRINTER->isHidden());
    EXPECT_FALSE(d->_ICON_PAPER->isHidden());
    // The reports folder without its trailing "/", picked (never typed) in the folder picker.
    ASSERT_EQ(reports().back(), '/');
    // The folder is shown one character shorter than the stored path. The ASSERT above makes sure
    // that this character is the slash and not part of the folder's name.
    EXPECT_EQ(d->_SLE_FOLDER->text().toStdString(), reports().substr(0, reports().size() - 1));
    EXPECT_TRUE(d->_SLE_FOLDER->isReadOnly());
    EXPECT_EQ(d->_SLE_FOLDER->PICKERTYPE, SLEFILEPATH::FOLDER);
    EXPECT_EQ(d->_SLE_FOLDER->CAPTION, "Set QIV Scrivlane Directory for FILE or PRINT output...");
    // Today's name stands in the box and first in the remembered list.
    EXPECT_EQ(d->_CBOX_FILENAME->currentText().toStdString(), defaultName());
    ASSERT_GT(d->_CBOX_FILENAME->count(), 0);
    EXPECT_EQ(d->_CBOX_FILENAME->itemText(0).toStdString(), defaultName());
    EXPECT_EQ(d->_CBOX_FILENAME->LISTNUMBER, 2);
    EXPECT_EQ(d->_CBOX_FILENAME->LISTCOUNT, 4);
    // The prefix with a running number gives the names of the stored values, Fil1 for the first in
    // the list, Fil2 for the next.
    EXPECT_EQ(d->_CBOX_FILENAME->VALUEPREFIX, "Fil");
    EXPECT_EQ(d->_CBOX_FILENAME->REGSECTION, kMru);
    EXPECT_EQ(d->PRINTPARAMS->WIDTH(), 80);
    // The streamed part of an EXPECT is evaluated only when the check fails, so front() is not
    // called on an empty list.
    EXPECT_TRUE(testing_gui::captionOverflows(d.get()).empty()) << testing_gui::captionOverflows(d.get()).front();
  }
}

TEST_F(NotesOutputDialog, TipsShowOnlyWithTheHelpTipsOption) {
  // Set before open(), so the dialog is built with the option already off. The second dialog is a
  // new one, opened after the option is back on, and in outline mode, which has five tips of its
  // own.
  app().USEHELPTIPS = false;
  auto d = open();
  for (const std::string& tip : tips({d->_RB_Option1, d->_RB_Option2, d->_RB_Option3, d->_RB_Option4, d->_RB_Option5}))
    EXPECT_EQ(tip, "");
  app().USEHELPTIPS = true;
  auto withTips = open(true, "Essay");
  EXPECT_EQ(
      tips({withTips->_RB_Option1, withTips->_RB_Option2, withTips->_RB_Option3, withTips->_RB_Option4,
            withTips->_RB_Option5}),
      (std::vector<std::string>{"Write or Print brief Outline Form, showing Branches without full Note Detail",
                                "Write or Print in Outline Form, including Note Detail with Branches",
                                "Write or Print in Numbered Outline Form with Note Detail",
                                "Write or Print all material without any Outline indentations",
                                "Write or Print Draft Form including Introduction based on first level Branches"}));
}

// Each row drives a fresh dialog the way a user would, presses WRITE and compares the three values
// the caller gets: SOURCE is the target path, CODETYPE the number of the chosen option, DETAIL the
// two include boxes.
TEST_F(NotesOutputDialog, WriteHandsBackTargetScopeAndDetail) {
  struct Case {
    const char* what;
    // A pointer to member lets a row name its button before any dialog exists; the loop applies it
    // to the dialog of that round.
    QRadioButton* DLGNOTESOUTPUT::*choice;
    bool printer;
    QString name;    // typed into the file-name box; "-": left as it opened
    QString folder;  // put into the folder field; "-": left as it opened
    bool source, topics;
    std::string expectedSource;  // "<reports>" stands for the reports folder (ending in "/")
    std::string codeType;
    // The source box counts 1 and the topics box 2: source alone gives 1, topics alone 2, both 3,
    // neither 0.
    uint16_t detail;
  };
  const std::string today = defaultName();
  const QString elsewhere = QString::fromStdString(run_.install.temp() / "drafts");
  // The rows cover how a path is put together. An empty name becomes QIVOutput.txt, blanks around
  // a name are cut, and exactly one slash stands between folder and name whether the field ends in
  // none or two. An empty folder field means the reports folder.
  const Case cases[] = {
      {"as it opened", &DLGNOTESOUTPUT::_RB_Option3, false, "-", "-", true, false, "<reports>" + today, "3", 1},
      {"an empty name", &DLGNOTESOUTPUT::_RB_Option1, false, "", "-", true, true, "<reports>QIVOutput.txt", "1", 3},
      {"two trailing slashes", &DLGNOTESOUTPUT::_RB_Option2, false, "  Essay.doc ", elsewhere + "//", false, true,
       elsewhere.toStdString() + "/Essay.doc", "2", 2},
      {"a folder without its slash", &DLGNOTESOUTPUT::_RB_Option4, false, "n.txt", elsewhere, false, false,
       elsewhere.toStdString() + "/n.txt", "4", 0},
      {"an empty folder stays the reports folder", &DLGNOTESOUTPUT::_RB_Option5, false, "n.txt", "", true, false,
       "<reports>n.txt", "5", 1},
      {"the printer", &DLGNOTESOUTPUT::_RB_Option5, true, "ignored.txt", "-", true, true, "", "5", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto d = open();
    click(d.get()->*c.choice);
    if (c.name != "-") typeName(*d, c.name);
    if (c.folder != "-") d->_SLE_FOLDER->setText(c.folder);
    // A click toggles, so it is made only when the box differs from what the row wants. The dialog
    // opens with source checked and topics not.
    if (d->_CK_INCLUDESOURCE->isChecked() != c.source) click(d->_CK_INCLUDESOURCE);
    if (d->_CK_INCLUDEATTRIBUTES->isChecked() != c.topics) click(d->_CK_INCLUDEATTRIBUTES);
    // The printer is chosen last because it disables the file-name box, into which the name has to
    // be typed before.
    if (c.printer) {
      click(d->_RB_Printer);
      EXPECT_EQ(d->_DLGNOTESOUTPUT::_PB_WRITE->text().toStdString(), "&PRINT");
      EXPECT_FALSE(d->_CBOX_FILENAME->isEnabled());
      EXPECT_FALSE(d->_ICON_PRINTER->isHidden());
      EXPECT_TRUE(d->_ICON_PAPER->isHidden());
    }
    QTest::mouseClick(d->_DLGNOTESOUTPUT::_PB_WRITE, Qt::LeftButton);
    EXPECT_EQ(d->result(), 1);
    std::string expected = c.expectedSource;
    // Nine is the length of "<reports>": "<reports>n.txt" becomes the reports folder followed by
    // "n.txt". The printer's row has no marker and stays empty, since a typed name must not reach
    // SOURCE when printing.
    if (expected.rfind("<reports>", 0) == 0) expected = reports() + expected.substr(9);
    EXPECT_EQ(d->PRINTPARAMS->SOURCE(), expected);
    EXPECT_EQ(d->PRINTPARAMS->CODETYPE(), c.codeType);
    EXPECT_EQ(d->PRINTPARAMS->DETAIL(), c.detail);
  }
}

TEST_F(NotesOutputDialog, BackToTheFileDocumentTheNameComesBackAndExitEndsWithTwo) {
  auto d = open();
  click(d->_RB_Printer);
  click(d->_RB_FileDocument);
  EXPECT_EQ(d->_DLGNOTESOUTPUT::_PB_WRITE->text().toStdString(), "&WRITE");
  EXPECT_TRUE(d->_CBOX_FILENAME->isEnabled());
  EXPECT_TRUE(d->_ICON_PRINTER->isHidden());
  EXPECT_FALSE(d->_ICON_PAPER->isHidden());
  QTest::mouseClick(d->_DLGNOTESOUTPUT::_PB_CANCEL, Qt::LeftButton);
  // EXIT is told from WRITE by this value, 2 against 1. An empty SOURCE alone would not do, as a
  // chosen printer leaves it empty too.
  EXPECT_EQ(d->result(), 2);
  EXPECT_EQ(d->PRINTPARAMS->SOURCE(), "") << "EXIT fills nothing";
}

TEST_F(NotesOutputDialog, OnlyTheOutlineFormsSwitchTheIncludeBoxes) {
  struct Step {
    QRadioButton* DLGNOTESOUTPUT::*choice;
    bool enabledInOutlineMode;
  };
  // The order of the steps matters, because a draft option keeps the state of the step before it.
  // _RB_Option4 therefore stands here twice: after the skeletal outline the boxes are still
  // disabled, after the numbered outline still enabled.
  const Step steps[] = {
      {&DLGNOTESOUTPUT::_RB_Option1, false},                                        // skeletal: no note detail
      {&DLGNOTESOUTPUT::_RB_Option4, false},                                        // a draft leaves them as they were
      {&DLGNOTESOUTPUT::_RB_Option5, false}, {&DLGNOTESOUTPUT::_RB_Option2, true},  // full notes outline
      {&DLGNOTESOUTPUT::_RB_Option1, false}, {&DLGNOTESOUTPUT::_RB_Option3, true},  // numbered outline
      {&DLGNOTESOUTPUT::_RB_Option4, true},
  };
  for (const bool outline : {true, false}) {
    SCOPED_TRACE(outline ? "outline mode" : "notes mode");
    auto d = open(outline, "Essay");
    for (const Step& s : steps) {
      click(d.get()->*s.choice);
      // Makes sure the click arrived, so that a missed click is not reported as a wrong state of
      // the include boxes.
      ASSERT_TRUE((d.get()->*s.choice)->isChecked());
      // In notes mode every choice leaves both boxes enabled, so the table's column counts only
      // for outline mode.
      const bool expected = outline ? s.enabledInOutlineMode : true;
      EXPECT_EQ(d->_CK_INCLUDESOURCE->isEnabled(), expected) << (d.get()->*s.choice)->text().toStdString();
      EXPECT_EQ(d->_CK_INCLUDEATTRIBUTES->isEnabled(), expected);
    }
  }
}

// Covers the two ways a typed name gets remembered, by leaving the box and by WRITE, and that the
// next dialog finds the list again.
TEST_F(NotesOutputDialog, FileNamesTypedArePutFirstAndSavedInTheSettingsStore) {
  KELREGISTRY store;
  {
    auto d = open();
    typeName(*d, "Chapter One.txt");
    d->_SLE_FOLDER->setFocus();  // the box loses the focus: the name is remembered
    EXPECT_EQ(d->_CBOX_FILENAME->itemText(0).toStdString(), "Chapter One.txt");
    EXPECT_EQ(d->_CBOX_FILENAME->itemText(1).toStdString(), defaultName());
    QTest::mouseClick(d->_DLGNOTESOUTPUT::_PB_CANCEL, Qt::LeftButton);
  }
  // The list is in the store although the dialog was ended with EXIT: remembering a name does not
  // depend on writing anything.
  EXPECT_EQ(store.GETSTRING(kMru, "Fil1"), "Chapter One.txt");
  EXPECT_EQ(store.GETSTRING(kMru, "Fil2"), defaultName());
  {
    // WRITE while the name is still in the box (its key pressed there) remembers it as well.
    auto d = open();
    EXPECT_EQ(d->_CBOX_FILENAME->currentText().toStdString(), defaultName());
    EXPECT_EQ(d->_CBOX_FILENAME->itemText(1).toStdString(), "Chapter One.txt");
    typeName(*d, "Chapter Two.txt");
    // Calls the handler directly, since a mouse click on the button could move the focus and have
    // the name remembered by leaving the box instead.
    d->_PB_WRITE();
    EXPECT_EQ(d->result(), 1);
  }
  // Opening the second dialog moved today's name ahead of Chapter One, giving today, One. Chapter
  // Two then goes in front: Two, today, One. Today's name is moved, not entered twice.
  EXPECT_EQ(store.GETSTRING(kMru, "Fil1"), "Chapter Two.txt");
  EXPECT_EQ(store.GETSTRING(kMru, "Fil2"), defaultName());
  EXPECT_EQ(store.GETSTRING(kMru, "Fil3"), "Chapter One.txt");
}

// ---- the query view's Print, without the query view --------------------------------------

class QueryViewPrint : public NotesOutputDialog {
 protected:
  // The base set-up comes first, because the tables are made in its installation folder. Both
  // tables must exist before DS_NOTES opens the notes. Notes 1 and 3 are tagged with "X", note 2
  // has a blank tag.
  void SetUp() override {
    NotesOutputDialog::SetUp();
    auto note = [](const std::string& code, const std::string& source, const std::string& memo,
                   const std::string& tag) -> testkit::Row {
      return {{"TAG", tag}, {"NOTECODE", code}, {"SOURCE", source}, {"NOTEMEMO", memo}};
    };
    // The memo holds single bytes of the Windows code page, E9 for é and 80 for the euro sign, to
    // show how text outside ASCII comes through to a file and to the printer.
    testkit::Row first = note("000001", "Alpha source", "The first note, caf\xE9 at 5 \x80.", "X");
    // 5 is 1 + 4, the first and the third category; the topics test expects Person and Internet
    // from it. The other two notes have no category.
    first.push_back({"CATEGORY", 5.0});
    testkit::makeAppTable(run_.install.data(), "NoteKeep",
                          {first, note("000002", "Beta source", "The second note.", " "),
                           note("000003", "Gamma source", "The third note.", "X")});
    auto link = [](const char* note, const char* topic) {
      return testkit::Row{{"NOTECODE", std::string(note)}, {"SYSCODE", std::string(topic)}};
    };
    // The links are stored with T00002 first, while the topics test expects Alpha topic (T00001)
    // before Beta topic, so the output order cannot simply be that of the table.
    testkit::makeAppTable(run_.install.data(), "Attribs", {link("000001", "T00002"), link("000001", "T00001")});
    notes_ = std::make_unique<data::DS_NOTES>();
    // A fatal failure in SetUp keeps the test body from running, so the tests can use notes_
    // without checking it.
    ASSERT_TRUE(notes_->USED());
  }
  void TearDown() override {
    // TearDown also runs after a failed SetUp, when notes_ may still be null.
    if (notes_) notes_->CLOSE();
  }

  std::unique_ptr<data::DS_NOTES> notes_;
};

// Each of the lines once, in this order, in text.
void expectInOrder(const std::string& text, const std::vector<std::string>& lines) {
  std::size_t at = 0;
  for (const std::string& line : lines) {
    // Each search starts behind the previous hit, which is what enforces the order. From the hit
    // onward the line must not occur again.
    const std::size_t found = text.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing after " << at << ": " << line << "\n" << text;
    EXPECT_EQ(text.find(line, found + 1), std::string::npos) << line << " twice";
    at = found + line.size();
  }
}

TEST_F(QueryViewPrint, TheTaggedNotesOfTheListGoIntoATextFile) {
  // The offer to open the result, once the dialog is gone: what it says, and that no busy
  // pointer stands over it.
  struct Offer {
    bool seen = false;
    bool busy = false;
    std::string text;
  } offer;
  // Kept as a named function object because it is handed on from inside the first handler. It
  // notes the state while the offer is on screen and then declines, so no other program is started
  // for the file.
  auto answerOffer = [&offer](QWidget* box) {
    offer.seen = true;
    offer.busy = gui::BusyPointer::isOn();
    for (const QTextEdit* shown : box->findChildren<QTextEdit*>()) offer.text += shown->toPlainText().toStdString();
    for (QPushButton* button : box->findChildren<QPushButton*>())
      if (button->text() == "&CANCEL") QTest::mouseClick(button, Qt::LeftButton);
  };
  // The handler has to be in place before printQueryView() is called, as that call does not return
  // until the dialog has been answered.
  testing_gui::onNextModal(
      [&answerOffer](QWidget* box) {
        auto* d = qobject_cast<DLGNOTESOUTPUT*>(box);
        ASSERT_NE(d, nullptr);
        d->notesSelectionSet("_RB_Option2");
        d->_CBOX_FILENAME->setEditText("Tagged.txt");
        // Armed before the click, because WRITE leads straight on to the offer. Arming it earlier,
        // before this dialog had appeared, would let it take the wrong window.
        testing_gui::onNextModal(answerOffer);
        testing_gui::clickNamed(d, "_PB_WRITE");
      },
      10000, "DLGNOTESOUTPUT");
  // True although the offer was declined: the answer decides only about opening the file, which is
  // already written.
  EXPECT_TRUE(printQueryView(nullptr, *notes_));
  EXPECT_FALSE(notes_->PRINTPARAMS) << "the server let the writer go";
  ASSERT_TRUE(offer.seen);
  EXPECT_NE(offer.text.find("WRITING is complete.  OPEN File?"), std::string::npos) << offer.text;
  EXPECT_FALSE(offer.busy);
  EXPECT_FALSE(gui::BusyPointer::isOn());

  // Read as raw bytes, so the line ends and the code-page characters of the memo are compared
  // exactly as they stand on disk.
  const std::string written = readBytes(reports() + "Tagged.txt");
  expectInOrder(written, {"QIV Scrivlane OUTPUT ", "ALL TAGGED FILTERED-VIEW RECORDS\r\n",
                          "    Source: Alpha source\r\n", "The first note, caf\xE9 at 5 \x80.\r\n",
                          "    Source: Gamma source\r\n", "The third note.\r\n", "*** EOF: 2 QIV Note(s) printed ***"});
  EXPECT_EQ(written.find("Beta source"), std::string::npos) << "an untagged note";
}

TEST_F(QueryViewPrint, TheTopicsBoxAddsEachNotesCategoriesAndTopics) {
  // Only the part before the colon is printed: "Person: who said it" appears as Person.
  app().CATEGORYARRAY = {{"Person: who said it", "01"}, {"Book", "02"}, {"Internet", "03"}, {"Other", "04"}};
  // A link's code T00001 matches the first six characters of the entry T00001MD, and the blanks
  // after the topic's name are cut.
  app().ATTRIBUTESARRAY = {{"Alpha topic  ", "T00001MD"}, {"Beta topic", "T00002MR"}};
  testing_gui::onNextModal(
      [](QWidget* box) {
        auto* d = qobject_cast<DLGNOTESOUTPUT*>(box);
        ASSERT_NE(d, nullptr);
        d->notesSelectionSet("_RB_Option5");
        d->_CK_INCLUDEATTRIBUTES->setChecked(true);
        d->_CBOX_FILENAME->setEditText("Topics.txt");
        testing_gui::onNextModal([](QWidget* offer) { offer->close(); });
        testing_gui::clickNamed(d, "_PB_WRITE");
      },
      10000, "DLGNOTESOUTPUT");
  EXPECT_TRUE(printQueryView(nullptr, *notes_));
  expectInOrder(readBytes(reports() + "Topics.txt"), {"    Source: Alpha source\r\n"
                                                      "Categories: Person, Internet\r\n"
                                                      "    Topics: Alpha topic / Beta topic\r\n"
                                                      "The first note, caf\xE9 at 5 \x80.\r\n",
                                                      "    Source: Beta source\r\n"
                                                      "Categories: None\r\n"
                                                      "    Topics: None\r\n"
                                                      "The second note.\r\n"});
}

TEST_F(QueryViewPrint, ACancelWhileTheNotesAreCollectedWritesNothing) {
  // A library large enough to be collected for a while, and a target that exists.
  notes_->CLOSE();
  // Rows 4 to 10000 are 9997, which with the three from SetUp make the 10000 that the progress
  // text is expected to name. The notes are closed while the table grows and opened again
  // afterwards.
  std::vector<testkit::Row> rows;
  for (int i = 4; i <= 10000; ++i) {
    char code[8];
    std::snprintf(code, sizeof code, "%06d", i);
    rows.push_back({{"NOTECODE", std::string(code)},
                    {"SOURCE", "Source " + std::to_string(i)},
                    {"NOTEMEMO", std::string("A note to collect.")}});
  }
  testkit::makeAppTable(run_.install.data(), "NoteKeep", rows);
  notes_ = std::make_unique<data::DS_NOTES>();
  ASSERT_TRUE(notes_->USED());
  writeBytes(reports() + "All.txt", "kept\r\n");
  // The delay is a static setting shared by later tests, so it is saved here and put back right
  // after the call. At zero the progress window appears at once and can be cancelled while records
  // are still being collected.
  const std::chrono::milliseconds delay = gui::ProgressDialog::showAfter();
  gui::ProgressDialog::setShowAfter(std::chrono::milliseconds(0));
  testing_gui::onNextModal(
      [](QWidget* box) {
        auto* d = qobject_cast<DLGNOTESOUTPUT*>(box);
        ASSERT_NE(d, nullptr);
        d->notesSelectionSet("_RB_Option5");
        d->_CBOX_FILENAME->setEditText("All.txt");
        testing_gui::clickNamed(d, "_PB_WRITE");
      },
      10000, "DLGNOTESOUTPUT");
  std::string shown;
  // Set up before the call that blocks; the text is filled in while printQueryView() runs.
  testing_gui::cancelNextProgress(&shown);
  EXPECT_FALSE(printQueryView(nullptr, *notes_));
  gui::ProgressDialog::setShowAfter(delay);
  // How far the collecting got before the cancel depends on timing, so only the total is fixed.
  EXPECT_TRUE(std::regex_match(shown, std::regex("Collecting record [0-9]+ of 10000"))) << shown;
  EXPECT_EQ(readBytes(reports() + "All.txt"), "kept\r\n");
  ASSERT_FALSE(app().messages.empty());
  EXPECT_EQ(app().messages.back(), "Output cancelled: nothing was written to " + reports() + "All.txt.");
  // Counts the entries of the folder: one means that the existing All.txt is there and no partly
  // written file stands beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(reports()), {}), 1) << "only the target";
  EXPECT_FALSE(notes_->PRINTPARAMS);
}

TEST_F(QueryViewPrint, TheWholeLibraryGoesToThePrinter) {
  const std::string pdf = run_.install.temp() / "printed.pdf";
  // Sends the print job to a PDF file, whose text can be read back. No answer to an offer is
  // prepared in this test; printing ends with a status-bar message instead.
  app().PRINTDEV->setOutputFile(pdf);
  testing_gui::onNextModal(
      [](QWidget* box) {
        auto* d = qobject_cast<DLGNOTESOUTPUT*>(box);
        ASSERT_NE(d, nullptr);
        d->notesSelectionSet("_RB_Option5");
        d->writeNotesToSet("_RB_Printer");
        d->_CK_INCLUDEATTRIBUTES->setChecked(false);
        testing_gui::clickNamed(d, "_PB_WRITE");
      },
      10000, "DLGNOTESOUTPUT");
  EXPECT_TRUE(printQueryView(nullptr, *notes_));
  EXPECT_EQ(app().messages, (std::vector<std::string>{"PRINTING is complete."}));

  // The text read back is UTF-8, so the bytes E9 and 80 of the memo must appear here as é and €,
  // converted on the way to the printer. The record count is 3, as the untagged note belongs to
  // the whole library.
  const std::string printed = pdfText(pdf);
  expectInOrder(printed, {"QIV Scrivlane OUTPUT ", "ALL RECORDS", "Source: Alpha source",
                          "The first note, café at 5 €.", "Source: Beta source", "The second note.",
                          "Source: Gamma source", "The third note.", "*** EOF: 3 QIV Note(s) printed ***", "Page 1"});
  EXPECT_TRUE(std::filesystem::is_empty(reports())) << "no file left behind";
}

TEST_F(QueryViewPrint, ExitPrintsNothing) {
  const std::string pdf = run_.install.temp() / "printed.pdf";
  // The output file is set although nothing should be printed, so that a job started by mistake
  // would leave a file the check below can find.
  app().PRINTDEV->setOutputFile(pdf);
  testing_gui::onNextModal([](QWidget* box) { testing_gui::clickNamed(box, "_PB_CANCEL"); }, 10000, "DLGNOTESOUTPUT");
  EXPECT_FALSE(printQueryView(nullptr, *notes_));
  EXPECT_FALSE(std::filesystem::exists(pdf));
  EXPECT_TRUE(app().messages.empty());
  EXPECT_TRUE(std::filesystem::is_empty(reports()));
}

}  // namespace
