// The launch dialog and the application's launch: what each target becomes, that nothing a note
// names is run, and what the user is told. The desktop's handlers are replaced by recorders (a
// web address goes to a recording xdg-open first on PATH), so nothing opens for real.
#include <gtest/gtest.h>

#include <filesystem>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTextEdit>
#include <QUrl>

#include "notes/shell/dlgopen.h"
#include "tests/app/dialog_app_double.h"
#include "tests/notes/shell/notes_fixture.h"
#include "tests/notes/shell/url_recorder.h"
#include "tests/support/desktop_opener_recorder.h"
#include "tests/support/temp_folder.h"

namespace {

// What happened to one press of "&OPEN".
struct Press {
  bool ended = false;
  std::vector<std::string> opened;
  std::vector<std::string> errors;
  std::vector<std::string> messages;
  std::vector<std::string> shownAsText;  // captions of the text viewers that opened
};

class LaunchDialog : public testing::Test {
 protected:
  DialogAppDouble app;
  UrlRecorder desktop;
  DesktopOpenerRecorder opener;
  TempFolder folder;

  // A dialog of the kind, the target typed into the source edit, "&OPEN" pressed.
  Press open(bool web, const std::string& typed) {
    Press press;
    desktop.opened.clear();
    app.statusErrors.clear();
    app.statusMessages.clear();
    DLGOPEN dialog;
    dialog.setTexts(web ? "WEB LAUNCH" : "OPEN FILE", "QIV Internet Address", web ? "URL" : "Path/File",
                    web ? "Expanded URL" : "Extended Path/File");
    dialog.setSource("stored source");
    testing_gui::onNextModal([&](QWidget* shown) {
      auto* source = shown->findChild<QLineEdit*>(QStringLiteral("_SLE_Source"));
      source->setText(QString::fromStdString(typed));  // the user's edit, not the stored source
      // A text viewer (a script shown, never run) is closed as it opens.
      ModalDriver viewers;
      testing_gui::clickNamed(shown, "_PB_OPEN");
      for (const SeenBox& box : viewers.seen) press.shownAsText.push_back(box.caption);
      press.ended = !shown->isVisible();
      if (!press.ended) testing_gui::clickNamed(shown, "_PB_CANCEL");
    });
    dialog.SHOW();
    press.opened = desktop.opened;
    press.errors = app.statusErrors;
    press.messages = app.statusMessages;
    return press;
  }
};

TEST_F(LaunchDialog, WebAddressesOpenOnlyWithTheSchemesTheDesktopMayTake) {
  struct Case {
    std::string typed;
    std::string opened;  // "" when nothing may open
    std::string error;
  } cases[] = {
      {"www.example.com", "http://www.example.com", ""},
      {"  https://example.org/a?b=1  ", "https://example.org/a?b=1", ""},
      {"FTP://files.example.org/pub", "ftp://files.example.org/pub", ""},
      {"mailto:someone@example.com", "mailto:someone@example.com", ""},
      {"intranet.local:8080/notes", "http://intranet.local:8080/notes", ""},
      {"javascript:alert(1)", "",
       "A \"javascript:\" location is not opened: only http, https, ftp and mailto addresses are"},
      {"smb://server/share", "", "A \"smb:\" location is not opened: only http, https, ftp and mailto addresses are"},
      {"   ", "", "A BLANK URL location is invalid"},
  };
  for (const Case& c : cases) {
    const Press press = open(true, c.typed);
    EXPECT_EQ(press.ended, c.error.empty()) << c.typed;
    EXPECT_EQ(opener.opened(c.opened.empty() ? 0 : 1),
              c.opened.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.opened})
        << c.typed;
    EXPECT_EQ(press.errors, c.error.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.error})
        << c.typed;
  }
}

// With no browser the desktop's opener fails after the dialog has gone: the status bar says
// that no program could open the address.
TEST_F(LaunchDialog, AWebAddressNoProgramOpensIsSaid) {
  opener.breakOpener();
  const Press press = open(true, "www.example.com");
  EXPECT_TRUE(press.ended);
  EXPECT_EQ(press.messages, std::vector<std::string>{"Launching http://www.example.com"});
  EXPECT_TRUE(QTest::qWaitFor([this] { return !app.statusErrors.empty(); }, 10000));
  EXPECT_EQ(app.statusErrors, std::vector<std::string>{"No program could open http://www.example.com."});
}

TEST_F(LaunchDialog, FilesAreFoundWhateverTheirCaseAndNothingIsRun) {
  writeBytes(folder / "readme.txt", "hello\r\n");
  writeBytes(folder / "run.sh", "#!/bin/sh\nrm -rf \"$HOME\"\n");
  writeBytes(folder / "setup.bat", "format c:\r\n");
  writeBytes(folder / "tool.desktop", "[Desktop Entry]\nExec=xterm\n");
  std::filesystem::create_directories(folder / "Docs");
  const std::string f = folder.path();
  struct Case {
    std::string typed;
    std::string opened;     // the file URL handed to the desktop
    std::string shownFile;  // the file shown as text
    std::string error;
  } cases[] = {
      {f + "README.TXT", "file://" + f + "readme.txt", "", ""},
      {f + "docs", "file://" + f + "Docs", "", ""},
      {f + "run.sh", "", f + "run.sh", ""},
      {f + "SETUP.BAT", "", f + "setup.bat", ""},
      {f + "tool.desktop", "", f + "tool.desktop", ""},
      {f + "missing.txt", "", "", "File not located"},
      {"", "", "", "A BLANK File location is invalid"},
  };
  for (const Case& c : cases) {
    const Press press = open(false, c.typed);
    EXPECT_EQ(press.ended, c.error.empty()) << c.typed;
    EXPECT_EQ(opener.opened(c.opened.empty() ? 0 : 1),
              c.opened.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.opened})
        << c.typed;
    EXPECT_TRUE(press.opened.empty()) << "a file goes to the desktop's opener, not Qt's: " << c.typed;
    ASSERT_EQ(press.shownAsText.size(), c.shownFile.empty() ? 0u : 1u) << c.typed;
    if (!c.shownFile.empty()) {
      EXPECT_NE(press.shownAsText[0].find(c.shownFile), std::string::npos) << press.shownAsText[0];
    }
    EXPECT_EQ(press.errors, c.error.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.error})
        << c.typed;
    if (c.error.empty()) {
      EXPECT_EQ(press.messages, std::vector<std::string>{"Launching " + c.typed}) << c.typed;
    }
  }
  // A "file:" web address takes the file rule.
  const Press asUrl = open(true, "file://" + f + "Run.SH");
  EXPECT_TRUE(opener.opened(0).empty());
  EXPECT_EQ(asUrl.shownAsText.size(), 1u);
}

// A file no installed program takes: the opener fails after the dialog has gone, and the status
// bar says that no program could open the file.
TEST_F(LaunchDialog, AFileNoProgramOpensIsSaid) {
  writeBytes(folder / "plan.odt", "not much");
  opener.breakOpener();
  const std::string typed = folder.path() + "plan.odt";
  const Press press = open(false, typed);
  EXPECT_TRUE(press.ended);
  EXPECT_EQ(press.messages, std::vector<std::string>{"Launching " + typed});
  EXPECT_TRUE(press.errors.empty());
  EXPECT_TRUE(QTest::qWaitFor([this] { return !app.statusErrors.empty(); }, 10000));
  EXPECT_EQ(app.statusErrors, std::vector<std::string>{"No program could open " + typed + "."});
}

TEST_F(LaunchDialog, CancelLaunchesNothing) {
  DLGOPEN dialog;
  dialog.setSource("www.example.com");
  testing_gui::onNextModal([](QWidget* shown) { testing_gui::clickNamed(shown, "_PB_CANCEL"); });
  EXPECT_EQ(dialog.SHOW(), 2);
  EXPECT_TRUE(desktop.opened.empty());
}

// ---- the application's launch and report ---------------------------------------------------

class NoteLaunch : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(run_.start()); }
  StartedApplication run_;
  QIVAPP& app() { return *run_.app; }
  UrlRecorder desktop;

  struct Shown {
    bool opened = false;
    std::string caption, group, sourceCaption, expandedCaption, source, expanded;
    std::string choice;
    bool expandedEnabled = true;
  };
  // LAUNCH, with the dialog it shows read and cancelled.
  Shown launch(const std::string& source, const std::string& text, bool fileNote) {
    Shown shown;
    testing_gui::onNextModal(
        [&](QWidget* d) {
          shown.opened = true;
          shown.caption = d->windowTitle().toStdString();
          shown.group = d->findChild<QGroupBox*>(QStringLiteral("_RBG_Source"))->title().toStdString();
          shown.sourceCaption = d->findChild<QRadioButton*>(QStringLiteral("_RB_Source"))->text().toStdString();
          auto* expandedButton = d->findChild<QRadioButton*>(QStringLiteral("_RB_ExpandedSource"));
          shown.expandedCaption = expandedButton->text().toStdString();
          shown.source = d->findChild<QLineEdit*>(QStringLiteral("_SLE_Source"))->text().toStdString();
          auto* expanded = d->findChild<QTextEdit*>(QStringLiteral("_MLE_ExpandedSource"));
          shown.expanded = expanded->toPlainText().toStdString();
          shown.expandedEnabled = expanded->isEnabled() && expandedButton->isEnabled();
          shown.choice = expandedButton->isChecked() ? "_RB_ExpandedSource" : "_RB_Source";
          testing_gui::clickNamed(d, "_PB_CANCEL");
        },
        1000, "DLGOPEN");
    app().LAUNCH(source, text, fileNote);
    return shown;
  }
};

TEST_F(NoteLaunch, TheNoteDecidesTheKindAndTheExpandedTarget) {
  const std::string name = app().SYSID->NAME();
  Shown web = launch("www.example.com", "See <url>http://example.org/page</URL> there <URL>", false);
  ASSERT_TRUE(web.opened);
  EXPECT_EQ(web.caption, "WEB LAUNCH");
  EXPECT_EQ(web.group, name + " Internet Address");
  EXPECT_EQ(web.sourceCaption, "URL");
  EXPECT_EQ(web.expandedCaption, "Expanded URL");
  EXPECT_EQ(web.source, "www.example.com");
  EXPECT_EQ(web.expanded, "http://example.org/page");
  EXPECT_EQ(web.choice, "_RB_ExpandedSource");

  // "<URL>" without its closing marker: the expanded choice is off.
  Shown open = launch("<URL>www.example.com", "no target here", false);
  EXPECT_EQ(open.choice, "_RB_Source");
  EXPECT_FALSE(open.expandedEnabled);

  // A file note without markers.
  Shown file = launch("/tmp/notes.txt", "", true);
  EXPECT_EQ(file.caption, "OPEN FILE");
  EXPECT_EQ(file.group, name + " External File");
  EXPECT_EQ(file.sourceCaption, "Path/File");
  EXPECT_EQ(file.expandedCaption, "Extended Path/File");
  EXPECT_TRUE(file.expandedEnabled);

  // Markers in small letters name no kind.
  run_.shell().statusMessage("", 1);
  EXPECT_FALSE(launch("www.example.com", "<url>http://example.org</url>", false).opened);
  EXPECT_EQ(run_.status(), "Note does not define URL or FILE");
  // No source: nothing, not even a message.
  run_.shell().statusMessage("", 1);
  EXPECT_FALSE(launch("", "<URL>http://example.org</URL>", false).opened);
  EXPECT_EQ(run_.status(), "");
  EXPECT_TRUE(desktop.opened.empty());
}

TEST_F(NoteLaunch, ReportsOpenTheReporterByKeyOrSayItIsMissing) {
  {
    // A program without the report window.
    const WindowRegistrar missing(WindowClassInfo::of<NotesWindow>(windownames::WINREPORTER, WindowKind::Window));
    app().APPREPORT("RPTTOPICS", std::vector<std::string>{"TOPICS USAGE REPORT"});
    EXPECT_EQ(run_.status(), "The Reporter is not available in this version.");
  }
  const WindowRegistrar stand(notesWindowInfo(windownames::WINREPORTER));
  app().APPREPORT("RPTTOPICS", std::vector<std::string>{"TOPICS USAGE REPORT"});
  app().APPREPORT("RPTTOPICS", std::vector<std::string>{"TOPICS USAGE REPORT"});
  EXPECT_EQ(app().WINDOWMASTER->COUNT(), 1);
  EXPECT_NE(app().WINDOWMASTER->SIBFIND("RPTTOPICS"), 0);
}

}  // namespace
