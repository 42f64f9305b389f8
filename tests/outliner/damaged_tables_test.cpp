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
#include "data/ds_projects.h"
#include "data/ds_quicklist.h"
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
      EXPECT_TRUE(run.shell().clientArea()->subWindowList().isEmpty()) << "no frame is left behind";
      EXPECT_FALSE(run.shell().mainMenu()->isChecked(static_cast<int>(window.menuId)));
      run.shell().APPEXITQUICK();
      for (const auto& [file, bytes] : damaged)
        EXPECT_TRUE(readBytes(file) == bytes) << file << " was written while damaged";
      for (const auto& [file, bytes] : healthy) writeBytes(file, bytes);
    }
  }
}

}  // namespace
