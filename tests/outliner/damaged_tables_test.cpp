// The outliner, the quick lists and the projects manager over a damaged table of their own: the
// start names it, and each window, asked for by its key, says which table could not be opened
// and why instead of opening empty or not at all; no frame stays in the work area, its toolbar
// button stands released, and not a byte of the table's files changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include <QApplication>
#include <QMdiArea>
#include <QTest>

#include "data/ds_outlines.h"
#include "data/datamaster.h"
#include "data/ds_projects.h"
#include "data/ds_quicklist.h"
#include "app/kelcreator.h"
#include "app/windowmaster.h"
#include "platform/gui/menu.h"
#include "platform/system/file_system.h"
#include "resources/menus/QIVMainMenu.h"
#include "tests/notes/shell/notes_fixture.h"
#include "tests/support/damaged_tables.h"
#include "tests/support/modal_driver.h"

namespace {

struct Window {
  const char* name;
  std::string (*table)();
  Qt::Key key;  // with Alt, as the shell's menu shows it
  uint32_t menuId;
};

// Every file of the table's family there is, by its path, with its bytes.
std::map<std::string, std::string> filesOf(const std::string& table) {
  std::map<std::string, std::string> files;
  for (const char* ext : {".dbf", ".cdx", ".fpt"})
    if (const std::string file = damage::companion(table, ext); !file.empty()) files[file] = readBytes(file);
  return files;
}

TEST(OrganisersOfADamagedTable, SayWhyTheyCannotOpenAndLeaveTheTableAsItWas) {
  StartedApplication run;
  ASSERT_TRUE(run.start());
  run.shell().APPEXITQUICK();
  const std::vector<Window> windows{
      {"outliner", &data::DS_OUTLINES::fileName, Qt::Key_O, menus::QIVMainMenu::APPOUTLINER},
      {"quick lists", &data::DS_QUICKLIST::fileName, Qt::Key_L, menus::QIVMainMenu::APPLISTS},
      {"projects", &data::DS_PROJECTS::fileName, Qt::Key_J, menus::QIVMainMenu::APPPROJECTS}};
  const std::vector<damage::Kind> kinds{damage::Kind::HeaderCut, damage::Kind::HeaderLength,
                                        damage::Kind::IndexScrambled};
  for (const Window& window : windows) {
    const std::string table = sys::resolvePath(window.table());
    const std::map<std::string, std::string> healthy = filesOf(table);
    ASSERT_FALSE(healthy.empty()) << table;
    const std::string named = std::filesystem::path(table).filename().string();
    for (const damage::Kind kind : kinds) {
      SCOPED_TRACE(std::string(window.name) + ", damage " + std::to_string(static_cast<int>(kind)));
      ASSERT_TRUE(damage::apply(table, kind));
      const std::map<std::string, std::string> damaged = filesOf(table);

      run.restart();
      {
        ModalDriver user({"&OK"});  // the start's box names the table
        ASSERT_TRUE(run.start());
        ASSERT_EQ(user.seen.size(), 1u);
        EXPECT_NE(user.seen[0].text.find(named + ": "), std::string::npos) << user.seen[0].text;
      }
      std::vector<SeenBox> seen;
      {
        ModalDriver user({"&OK"});
        QTest::keyClick(&run.shell(), window.key, Qt::AltModifier);
        seen = user.seen;
      }
      QApplication::processEvents();
      ASSERT_EQ(seen.size(), 1u) << "the window says why it does not open";
      EXPECT_EQ(seen[0].text.rfind(named + " could not be opened, so this window cannot open.\n", 0), 0u)
          << seen[0].text;
      EXPECT_NE(seen[0].text.find(kind == damage::Kind::IndexScrambled ? "REINDEX" : "backup"), std::string::npos)
          << seen[0].text;
      EXPECT_EQ(damage::upperCased(seen[0].text).find(damage::upperCased(named) + ": "), std::string::npos)
          << "the file is named once: " << seen[0].text;
      EXPECT_TRUE(run.shell().clientArea()->subWindowList().isEmpty()) << "no frame is left behind";
      EXPECT_FALSE(run.shell().mainMenu()->isChecked(static_cast<int>(window.menuId)));
      run.shell().APPEXITQUICK();
      for (const auto& [file, bytes] : damaged)
        EXPECT_TRUE(readBytes(file) == bytes) << file << " was written while damaged";
      for (const auto& [file, bytes] : healthy) writeBytes(file, bytes);
    }
  }
}

// The code table of the topics damaged (its header cut, or a header length no table has): the start
// names it, the topics window says why it does not open, and the windows that only list the
// topics (the query view's filter, a note's two lists) open and say why their lists are short.
TEST(WindowsOverADamagedTopicTable, SayWhyWhenTheyOpen) {
  StartedApplication run;
  ASSERT_TRUE(run.start());
  const std::string table = sys::resolvePath(run.app->DATAMASTER->PATHSYS() + "SysTable.DBF");
  run.shell().APPEXITQUICK();
  const std::map<std::string, std::string> healthy = filesOf(table);
  const std::string named = std::filesystem::path(table).filename().string();
  const std::string lists =
      named + " could not be opened whole, so the topic lists of this window are empty or incomplete.\n";
  // The keys go where the user's keys go: to the widget with the focus, else to the shell.
  const auto press = [&run](Qt::Key key) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &run.shell();
    QTest::keyClick(target, key, Qt::AltModifier);
  };
  for (const damage::Kind kind : {damage::Kind::HeaderCut, damage::Kind::HeaderLength}) {
    SCOPED_TRACE(static_cast<int>(kind));
    ASSERT_TRUE(damage::apply(table, kind));
    const std::map<std::string, std::string> damaged = filesOf(table);
    run.restart();
    {
      ModalDriver user({"&OK"});
      ASSERT_TRUE(run.start());
      ASSERT_EQ(user.seen.size(), 1u);
      EXPECT_NE(user.seen[0].text.find(named + ": "), std::string::npos) << user.seen[0].text;
    }
    run.shell().activateWindow();
    std::vector<SeenBox> seen;
    {
      ModalDriver user({"&OK"});
      press(Qt::Key_T);
      QApplication::processEvents();
      seen = user.seen;
    }
    ASSERT_EQ(seen.size(), 1u) << "the topics window says why it does not open";
    EXPECT_EQ(seen[0].text.rfind(named + " could not be opened, so this window cannot open.\n", 0), 0u) << seen[0].text;
    EXPECT_TRUE(run.shell().clientArea()->subWindowList().isEmpty());

    {
      ModalDriver user({"&OK"});
      press(Qt::Key_Q);
      QApplication::processEvents();
      seen = user.seen;
    }
    ASSERT_EQ(seen.size(), 1u) << "the query view opens and says why its topics are short";
    EXPECT_EQ(seen[0].text.rfind(lists, 0), 0u) << seen[0].text;
    ASSERT_EQ(run.shell().clientArea()->subWindowList().size(), 1);
    {
      ModalDriver user({"&OK"});
      press(Qt::Key_A);  // the query view's Add New Note
      QApplication::processEvents();
      seen = user.seen;
    }
    ASSERT_EQ(seen.size(), 1u) << "the note window opens and says why its topics are short";
    EXPECT_EQ(seen[0].text.rfind(lists, 0), 0u) << seen[0].text;
    EXPECT_EQ(run.shell().clientArea()->subWindowList().size(), 2);
    // The new note is given up, as the user's Cancel does, before the quick exit.
    for (const auto& slot : run.app->WINDOWMASTER->SIBGETARRAY())
      if (auto* window = slot ? dynamic_cast<KELCREATOR*>(slot->window.data()) : nullptr; window && window->isEditing())
        window->RECORDCANCEL();
    // Closed before the exit, so that the next start's desktop opens none of them.
    run.app->WINDOWMASTER->SIBCLOSEALL();
    run.shell().APPEXITQUICK();
    for (const auto& [file, bytes] : damaged)
      EXPECT_TRUE(readBytes(file) == bytes) << file << " was written while damaged";
    for (const auto& [file, bytes] : healthy) writeBytes(file, bytes);
  }
}

}  // namespace
