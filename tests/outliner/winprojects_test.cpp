// The desktop projects manager on the started application, opened from the shell, with stand-in
// note windows: projects added, refused when their name is taken, renamed (the auto-open
// setting follows), filled with the open note windows and activated.
#include <gtest/gtest.h>

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include "app/windowmaster.h"
#include "data/datamaster.h"
#include "data/ds_projects.h"
#include "outliner/winprojects.h"
#include "platform/runtime/text_basics.h"
#include "tests/notes/shell/notes_fixture.h"
#include "tests/support/modal_driver.h"
#include "core/window_keys.h"

namespace {

using ProjectsItems = menus::ProjectsMenu;

// Each test gets its own started application, because the fixture is built anew per test and SetUp
// starts it. The helpers drive the window as a user would, while rows() reads the table beside it,
// so a test can compare what is shown with what is stored. TearDown closes whatever windows a test
// left open before the members are destroyed.
class Projects : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(run_.start()); }
  void TearDown() override {
    for (auto* window : shell().children()) window->closeWindow();
  }

  QIVAPP& app() { return *run_.app; }
  QIVSHELLWINDOW& shell() { return run_.shell(); }
  // SIBFIND gives 0 when no window has the key, so 0 becomes nullptr here. A window of another
  // class gives nullptr too, through the cast, so callers assert the result before using it.
  WINPROJECTS* open() {
    shell().APPPROJECTS();
    const uint16_t at = app().WINDOWMASTER->SIBFIND(windowkeys::PROJECTS);
    return at ? dynamic_cast<WINPROJECTS*>(app().WINDOWMASTER->siblings().windowAt(at)) : nullptr;
  }
  // "name:note" of every live row of Projects.dbf (which the application holds alone), sorted.
  std::vector<std::string> rows() {
    std::vector<std::string> found;
    data::DS_PROJECTS& table = *app().PROJECTSSERVER;
    // The table is the application's own server, so its record position is shared with the window.
    // The scan moves it and must put it back afterwards.
    const uint32_t stood = table.RECNO();
    for (uint32_t recno = 1; recno <= table.LASTREC(); ++recno) {
      if (!table.GOTO(recno) || table.DELETED()) continue;
      // A row without a note code stands for the project itself: "Thesis" with a blank code reads
      // "Thesis:", and with a note it would read "Thesis:N000012".
      found.push_back(text::trimRight(xbase::textOf(table.FIELDGET("PROJNAME"))) + ":" +
                      text::trimRight(xbase::textOf(table.FIELDGET("NOTECODE"))));
    }
    table.GOTO(stood);
    std::sort(found.begin(), found.end());
    return found;
  }
  static std::vector<std::string> listed(const WINPROJECTS* window) {
    std::vector<std::string> names;
    for (int i = 0; i < window->_CBOX_PROJECTS->count(); ++i)
      names.push_back(window->_CBOX_PROJECTS->itemText(i).toStdString());
    return names;
  }
  // The old text is selected first so that the keys replace it. Real key events are sent, so the
  // window reacts as it does to a user's typing.
  static void type(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
  // Passes on the answer of RECORDSAVE. After false the window is still adding, so the caller has
  // to cancel before going on. EXPECT is used because ASSERT cannot stand in a function that
  // returns a value.
  bool add(WINPROJECTS* window, const QString& name) {
    EXPECT_TRUE(window->projectsMenu()->choose(ProjectsItems::RECORDADDNEW));
    type(window->_SLE_PROJECT, name);
    return window->RECORDSAVE();
  }

  StartedApplication run_;
  // As members, both registrars exist before SetUp starts the application, and they go before run_
  // does, since members are destroyed in reverse order.
  WindowRegistrar notes_{notesWindowInfo(windownames::WINNOTES)};
  WindowRegistrar query_{notesWindowInfo(windownames::WINNOTESQUERY)};
};

TEST_F(Projects, AddsRefusesATakenNameAndRenamesWithTheAutoOpenSetting) {
  WINPROJECTS* window = open();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(listed(window), (std::vector<std::string>{"<NONE>"}));
  EXPECT_EQ(window->_CBOX_PROJECTS->currentText().toStdString(), "<NONE>");
  EXPECT_EQ(window->windowTitle().toStdString(), "QIV Scrivlane Desktop Project Manager: VIEW");

  ASSERT_TRUE(add(window, "Thesis"));
  EXPECT_EQ(rows(), (std::vector<std::string>{"Thesis:"}));
  EXPECT_EQ(listed(window), (std::vector<std::string>{"<NONE>", "Thesis"}));
  EXPECT_EQ(window->_CBOX_PROJECTS->currentText().toStdString(), "Thesis");
  EXPECT_EQ(app().ACTIVEPROJECT, "Thesis");
  // The project has only its own row and no notes, so the command runs but ends in a status
  // message.
  ASSERT_TRUE(window->projectsMenu()->choose(ProjectsItems::FILEACTIVATE));
  EXPECT_EQ(run_.status(), WINPROJECTS::NONOTES);

  // The same project whatever the case and the blanks: refused, the window stays adding.
  EXPECT_FALSE(add(window, "  thesis"));
  EXPECT_EQ(run_.status(), WINPROJECTS::EXISTS);
  EXPECT_EQ(window->ACTIONTYPE, KELCREATOR::ADDING);
  window->RECORDCANCEL();
  EXPECT_EQ(rows(), (std::vector<std::string>{"Thesis:"}));

  // The click applies to the project shown in the box, here "Thesis".
  QTest::mouseClick(window->_CK_AUTOOPEN, Qt::LeftButton);
  EXPECT_EQ(app().AUTOOPENPROJECT, "Thesis");

  // A rename takes the start-up's project with it.
  type(window->_SLE_PROJECT, "Final Thesis");
  EXPECT_EQ(window->windowTitle().toStdString(), "QIV Scrivlane Desktop Project Manager: EDIT");
  // The list is locked while an edit is pending, so no other project can be picked before the save
  // or cancel.
  EXPECT_FALSE(window->_CBOX_PROJECTS->isEnabled());
  ASSERT_TRUE(window->RECORDSAVE());
  EXPECT_EQ(rows(), (std::vector<std::string>{"Final Thesis:"}));
  EXPECT_EQ(listed(window), (std::vector<std::string>{"<NONE>", "Final Thesis"}));
  EXPECT_EQ(app().AUTOOPENPROJECT, "Final Thesis");
  EXPECT_TRUE(window->_CK_AUTOOPEN->isChecked());

  // Renamed onto another project's name: refused, nothing stored.
  ASSERT_TRUE(add(window, "Other"));
  // "Other" is the current project after add, and the typed name differs from the stored "Final
  // Thesis" only in case.
  type(window->_SLE_PROJECT, "FINAL THESIS");
  EXPECT_FALSE(window->RECORDSAVE());
  EXPECT_EQ(run_.status(), WINPROJECTS::EXISTS);
  window->RECORDCANCEL();
  EXPECT_EQ(rows(), (std::vector<std::string>{"Final Thesis:", "Other:"}));

  app().options().CONFIRMDELETIONS = true;
  {
    // The driver has to exist before the command runs, since the question blocks until its button
    // is pressed.
    ModalDriver user({"&DELETE"});
    ASSERT_TRUE(window->projectsMenu()->choose(ProjectsItems::RECORDDELETE));
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(user.seen[0].text, "DELETE Project \"Other\"?  Notes are unaffected.");
  }
  EXPECT_EQ(rows(), (std::vector<std::string>{"Final Thesis:"}));
  EXPECT_EQ(listed(window), (std::vector<std::string>{"<NONE>", "Final Thesis"}));
}

// The items that open the shell's windows are the shell's own commands, reached by their names.
TEST_F(Projects, ItsMenuOpensTheShellsWindows) {
  WINPROJECTS* window = open();
  ASSERT_NE(window, nullptr);
  const std::pair<int, std::string> cases[] = {{ProjectsItems::NOTESQUERYAPP, windowkeys::N_QUERY},
                                               {ProjectsItems::APPTOPICS, windowkeys::TOPICS}};
  for (const auto& [item, key] : cases) {
    ASSERT_TRUE(window->projectsMenu()->choose(item)) << key;
    EXPECT_GT(app().WINDOWMASTER->SIBFIND(key), 0) << key;
  }
}

// Follows one project through insert, define and activate. The query window stays open throughout
// but never becomes a row, as only note windows are stored.
TEST_F(Projects, StoresTheOpenNotesAndActivatesThem) {
  WINPROJECTS* window = open();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(add(window, "Work"));
  shell().NOTESDETAIL("N000012");
  shell().NOTESDETAIL("N000015");
  shell().NOTESQUERYAPP();
  // Insert, as the user answers its question; then again: nothing more.
  std::string asked;
  // Set up before FILEUPDATE, which does not return until its dialog is answered.
  testing_gui::onNextModal([&](QWidget* box) {
    asked = box->windowTitle().toStdString();
    box->findChild<QRadioButton*>(QStringLiteral("_RB_One"))->setChecked(true);
    testing_gui::clickNamed(box, "_PB_OK");
  });
  window->FILEUPDATE();
  EXPECT_EQ(asked, "DESKTOP NOTES");
  window->FILEINSERT(data::DS_PROJECTS::MODE_INSERT);
  EXPECT_EQ(rows(), (std::vector<std::string>{"Work:", "Work:N000012", "Work:N000015"}));

  app().WINDOWMASTER->SIBDESTROY("N000012");
  // Define replaces the project's rows with the notes now open: closed N000012 drops out, and so
  // does the bare "Work:" row that insert had kept.
  window->FILEINSERT(data::DS_PROJECTS::MODE_DEFINE);
  EXPECT_EQ(rows(), (std::vector<std::string>{"Work:N000015"}));

  app().WINDOWMASTER->SIBDESTROY("N000015");
  // A note outside the project is opened and the project's own is closed, so activation has to do
  // both: close N000099 and reopen N000015. The query window is left alone.
  shell().NOTESDETAIL("N000099");
  window->FILEACTIVATE();
  EXPECT_FALSE(app().WINDOWMASTER->ISOPENED("N000099"));
  EXPECT_TRUE(app().WINDOWMASTER->ISOPENED("N000015"));
  EXPECT_TRUE(app().WINDOWMASTER->ISOPENED(windowkeys::N_QUERY));

  // "<NONE>" is no project to fill or activate.
  window->_CBOX_PROJECTS->setCurrentIndex(window->_CBOX_PROJECTS->findText("<NONE>"));
  window->FILEACTIVATE();
  EXPECT_EQ(run_.status(), WINPROJECTS::SELECTPROJECT);
}

TEST_F(Projects, TheAutoOpenProjectOpensAtTheNextStartAfterARename) {
  WINPROJECTS* window = open();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(add(window, "Thesis"));
  shell().NOTESDETAIL("N000012");
  window->FILEINSERT(data::DS_PROJECTS::MODE_INSERT);
  QTest::mouseClick(window->_CK_AUTOOPEN, Qt::LeftButton);
  // The rename has to carry the note row as well as the auto-open setting, or the next start would
  // find no notes under the new name.
  type(window->_SLE_PROJECT, "Final Thesis");
  ASSERT_TRUE(window->RECORDSAVE());
  EXPECT_EQ(app().AUTOOPENPROJECT, "Final Thesis");
  // Closed before the exit, so that finding it open after the restart shows the project brought it
  // back.
  app().WINDOWMASTER->SIBDESTROY("N000012");
  shell().APPEXITQUICK();
  ASSERT_TRUE(app().APPEXITING);

  // The window pointer from the first run must not be used from here on; app() looks up the
  // current application at each call.
  run_.restart();
  ASSERT_TRUE(run_.start());
  EXPECT_EQ(app().AUTOOPENPROJECT, "Final Thesis");
  EXPECT_EQ(app().ACTIVEPROJECT, "Final Thesis");
  EXPECT_TRUE(app().WINDOWMASTER->ISOPENED("N000012"));
}

}  // namespace
