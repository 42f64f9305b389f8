// The end of the session (SIGTERM) while a note is being edited: the edit is given up unsaved,
// what was typed is kept in a new file of the error folder that the next start names once and
// offers to open, and the event is noted as information, never as an error report for mailing.
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>

#include "app/start.h"
#include "data/datamaster.h"
#include "platform/gui/termination_request.h"
#include "tests/notes/note/note_windows_fixture.h"
#include "tests/support/desktop_opener_recorder.h"

namespace {

using namespace notetest;

// The files of the folder whose names begin with the prefix, full paths.
std::vector<std::string> filesStarting(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().rfind(prefix, 0) == 0) found.push_back(entry.path().string());
  return found;
}

TEST_F(NoteWindows, TheEndOfTheSessionKeepsWhatWasTypedForTheNextStartAndMakesNoErrorReport) {
  const std::string code = saveNewNote(QStringLiteral("Roses"), QStringLiteral("Prune in March."));
  ASSERT_FALSE(code.empty());
  WINNOTES* w = openNote(code);
  ASSERT_NE(w, nullptr);
  typeMemo(w, QStringLiteral(" Water in May, caf\u00e9 time."));
  ASSERT_TRUE(w->isEditing());
  const std::string errors = app().DATAMASTER->PATHERR();

  APP_LOGOUTSETUP();
  testing_gui::runLoopUntil([this] { return app().APPEXITING; }, [] { std::raise(SIGTERM); });
  gui::TerminationRequest::install({});
  ASSERT_TRUE(app().APPEXITING);
  EXPECT_EQ(stored(code).memo, "Prune in March.") << "the stored note is as it was";

  const std::vector<std::string> unsaved = filesStarting(errors, "UNSAVED-");
  ASSERT_EQ(unsaved.size(), 1u);
  const std::string kept = readBytes(unsaved[0]);
  EXPECT_EQ(kept.rfind("Source: Roses\r\n\r\n", 0), 0u) << kept;
  EXPECT_NE(kept.find("Prune in March. Water in May, caf\xC3\xA9 time."), std::string::npos) << kept;
  EXPECT_EQ(std::filesystem::status(unsaved[0]).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
      << "the user's text is the user's alone";
  // Noted beside the error log as information; no error report names it.
  std::string information;
  for (const std::string& file : filesStarting(errors, "")) {
    const std::string text = readBytes(file);
    if (file.ends_with(".ERR")) {
      EXPECT_EQ(text.find("Session ended"), std::string::npos) << file << ":\n" << text;
    }
    if (file.ends_with(".LOG")) information += text;
  }
  EXPECT_NE(information.find("Information: "), std::string::npos) << information;
  EXPECT_NE(information.find("Session ended: the open edit in"), std::string::npos) << information;
  EXPECT_NE(information.find(unsaved[0]), std::string::npos) << information;

  // The session ends again while the next start's box names the kept text: nobody answered,
  // so the file keeps its name and the log its words.
  run_.restart();
  APP_LOGOUTSETUP();
  std::string offered;
  testing_gui::onNextModal([&offered](QWidget* box) {
    offered = box->windowTitle().toStdString();
    std::raise(SIGTERM);
  });
  ASSERT_TRUE(run_.start());
  testing_gui::runLoopUntil([this] { return app().APPEXITING; }, [] {});
  gui::TerminationRequest::install({});
  ASSERT_TRUE(app().APPEXITING);
  EXPECT_EQ(offered, "UNSAVED EDIT KEPT");
  EXPECT_EQ(filesStarting(errors, "UNSAVED-"), unsaved) << "offered until the user answers";
  EXPECT_TRUE(filesStarting(errors, "KEPT-").empty());

  // The next start names the kept text and opens it when asked.
  DesktopOpenerRecorder opener;
  run_.restart();
  std::vector<SeenBox> seen;
  {
    ModalDriver user({"&OPEN"});
    ASSERT_TRUE(run_.start());
    seen = user.seen;
  }
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].caption, "UNSAVED EDIT KEPT");
  const std::vector<std::string> named = filesStarting(errors, "KEPT-");
  ASSERT_EQ(named.size(), 1u);
  EXPECT_NE(seen[0].text.find(named[0]), std::string::npos) << seen[0].text;
  EXPECT_EQ(readBytes(named[0]), kept);
  const std::vector<std::string> opened = opener.opened(1);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_NE(opened[0].find(std::filesystem::path(named[0]).filename().string()), std::string::npos) << opened[0];
  // The log names the file by the name it has now.
  std::string logged;
  for (const std::string& file : filesStarting(errors, ""))
    if (file.ends_with(".LOG")) logged += readBytes(file);
  EXPECT_NE(logged.find("is now " + named[0] + "."), std::string::npos) << logged;
  run_.shell().APPEXITQUICK();

  // Named once: a later start is a quiet one.
  run_.restart();
  {
    ModalDriver user;
    ASSERT_TRUE(run_.start());
    EXPECT_TRUE(user.seen.empty());
  }
}

}  // namespace
