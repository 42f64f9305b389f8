// The zoom window of a note on the started application: the text handed over both ways, a
// cancelled edit shown at once, text typed there alone stopping the exit, a zoom window whose
// menu cannot be made, its corner and sizes, and both windows' captions whole.
#include <cstdlib>
#include <filesystem>

#include <QApplication>

#include "resources/menus/ZoomDetailMenu.h"
#include "tests/notes/note/note_windows_fixture.h"
#include "tests/support/modal_driver.h"
#include "tests/support/text_fit.h"

namespace {

using namespace notetest;

TEST_F(NoteWindows, TheZoomWindowTakesTheTextAndHandsItsChangesBackBothWays) {
  const std::string code = saveNewNote(QStringLiteral("My Book"), QStringLiteral("detail text"));
  WINNOTES* w = window("N" + code);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(choose(w, Items::RECORDZOOM));
  QPointer<WINNOTESZOOM> zoom = w->ZOOMBUDDY;
  ASSERT_FALSE(zoom.isNull());
  EXPECT_EQ(zoom->caption(), "\"My Book\" Zoom View");
  EXPECT_EQ(zoom->memoText(), "detail text");
  EXPECT_EQ(app().WINDOWMASTER->COUNT(), 1);  // never registered
  ASSERT_TRUE(choose(w, Items::RECORDZOOM));
  EXPECT_EQ(w->ZOOMBUDDY, zoom);  // shown again, not made twice
  EXPECT_FALSE(zoom->subWindow()->windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint));

  // Zoom to detail: the detail window pulls the change when it gets the focus, and edits.
  zoom->_MLE_NOTEMEMO->setFocus();
  QTest::keyClick(zoom->_MLE_NOTEMEMO, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClick(zoom->_MLE_NOTEMEMO, Qt::Key_Return);
  typeText(zoom->_MLE_NOTEMEMO, QStringLiteral("from zoom  "));
  QTest::keyClick(zoom->_MLE_NOTEMEMO, Qt::Key_Return);
  EXPECT_TRUE(zoom->ZOOMEDITCHANGED);
  EXPECT_EQ(w->ACTIONTYPE, KELCREATOR::VIEWING);
  w->FOCUSCHANGE();
  EXPECT_EQ(w->memoText(), "detail text\r\nfrom zoom");
  EXPECT_EQ(w->ACTIONTYPE, KELCREATOR::EDITING);
  EXPECT_FALSE(zoom->ZOOMEDITCHANGED);

  // Detail to zoom: typed in the detail window, shown when the zoom window comes up.
  typeMemo(w, QStringLiteral(" and detail"));
  zoom->ZOOMUPDATE();
  EXPECT_EQ(zoom->memoText(), "detail text\r\nfrom zoom and detail");

  // Closing the zoom window keeps the detail window registered under the note's key.
  ASSERT_TRUE(zoom->zoomMenu()->choose(menus::ZoomDetailMenu::DESTROYINIT));
  EXPECT_TRUE(QTest::qWaitFor([&] { return zoom.isNull(); }));
  EXPECT_EQ(window("N" + code), w);
  ASSERT_TRUE(choose(w, Items::RECORDSAVE));
  EXPECT_EQ(stored(code).memo, "detail text\r\nfrom zoom and detail");
}

// An edit cancelled in the note window leaves the zoom window showing the stored text at once,
// not the cancelled text until the zoom window is clicked.
TEST_F(NoteWindows, ACancelledEditShowsTheStoredTextInTheZoomWindowAtOnce) {
  const std::string code = saveNewNote(QStringLiteral("Zoomed"), QStringLiteral("stored text"));
  WINNOTES* w = window("N" + code);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(choose(w, Items::RECORDZOOM));
  QPointer<WINNOTESZOOM> zoom = w->ZOOMBUDDY;
  ASSERT_FALSE(zoom.isNull());
  ASSERT_EQ(shell().activeChild(), zoom);
  zoom->_MLE_NOTEMEMO->setFocus();
  QTest::keyClick(shell().windowHandle(), Qt::Key_End, Qt::ControlModifier);
  testkit::typeAtWindow(&shell(), " zoomed");
  ASSERT_EQ(zoom->memoText(), "stored text zoomed");
  // The note window in front takes the zoom window's text into its edit; Ctrl+Alt+C cancels it.
  w->showMode(0);
  ASSERT_EQ(shell().activeChild(), w);
  ASSERT_EQ(w->ACTIONTYPE, KELCREATOR::EDITING);
  QTest::keyClick(shell().windowHandle(), Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
  ASSERT_EQ(w->ACTIONTYPE, KELCREATOR::VIEWING);
  EXPECT_EQ(w->memoText(), "stored text");
  EXPECT_EQ(shell().activeChild(), w);
  EXPECT_EQ(zoom->memoText(), "stored text");
  EXPECT_EQ(zoom->_MLE_NOTEMEMO->toPlainText(), QStringLiteral("stored text"));
  EXPECT_FALSE(zoom->ZOOMEDITCHANGED);
  w->RECORDZOOMEXIT();
  EXPECT_EQ(stored(code).memo, "stored text");
}

// Text typed into the zoom window alone (the note window never had the focus since) is an open
// edit: the exit stops before it asks or closes anything, with the text in the note window.
TEST_F(NoteWindows, TextTypedInTheZoomWindowAloneStopsTheExit) {
  const std::string code = saveNewNote(QStringLiteral("Zoomed"), QStringLiteral("first text"));
  WINNOTES* w = window("N" + code);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(choose(w, Items::RECORDZOOM));
  QPointer<WINNOTESZOOM> zoom = w->ZOOMBUDDY;
  ASSERT_FALSE(zoom.isNull());
  zoom->_MLE_NOTEMEMO->setFocus();
  QTest::keyClick(zoom->_MLE_NOTEMEMO, Qt::Key_End, Qt::ControlModifier);
  typeText(zoom->_MLE_NOTEMEMO, QStringLiteral(" and more"));
  ASSERT_EQ(w->ACTIONTYPE, KELCREATOR::VIEWING);

  {
    ModalDriver driver({"&BACK TO EDIT"});
    shell().SHELLEXIT(true, true);
    ASSERT_EQ(driver.seen.size(), 1u);
    EXPECT_EQ(driver.seen[0].caption, "EXIT STOPPED");
  }
  EXPECT_FALSE(app().APPEXITING);
  EXPECT_FALSE(zoom.isNull()) << "nothing closed";
  EXPECT_EQ(w->ACTIONTYPE, KELCREATOR::EDITING);
  EXPECT_EQ(w->memoText(), "first text and more");
  ASSERT_TRUE(choose(w, Items::RECORDSAVE));
  EXPECT_EQ(stored(code).memo, "first text and more");
  w->RECORDZOOMEXIT();
}

// A zoom window whose menu cannot be made (its menu missing from the resources) is not kept by
// its detail window: the user is told, no zoom window stays, and the next try makes one once
// the menu is there again.
TEST_F(NoteWindows, AZoomWindowWhoseMenuCannotBeMadeIsNotKept) {
  const std::string code = saveNewNote(QStringLiteral("Zoom"), QStringLiteral("text"));
  WINNOTES* w = window("N" + code);
  ASSERT_NE(w, nullptr);
  const std::string resources = run_.install.temp().path() + "resources/";
  std::filesystem::copy(gui::resourceDir(), resources, std::filesystem::copy_options::recursive);
  ASSERT_TRUE(std::filesystem::remove(resources + "menus/ZoomDetailMenu.menu"));
  struct ResourcesPutBack {
    ~ResourcesPutBack() { gui::setResourceDir(""); }
  } putBack;
  gui::setResourceDir(resources);
  {
    ModalDriver user;
    w->RECORDZOOM();
    EXPECT_TRUE(w->ZOOMBUDDY.isNull());
    ASSERT_FALSE(user.seen.empty());
    EXPECT_EQ(user.seen.back().caption, "MEMORY LOW WARNING");
    EXPECT_NE(user.seen.back().text.find("Zoom Detail"), std::string::npos) << user.seen.back().text;
  }
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(shell().findChildren<WINNOTESZOOM*>().isEmpty());
  gui::setResourceDir("");
  w->RECORDZOOM();
  ASSERT_FALSE(w->ZOOMBUDDY.isNull());
  EXPECT_EQ(w->ZOOMBUDDY->memoText(), "text");
  w->RECORDZOOMEXIT();
}

TEST_F(NoteWindows, TheZoomWindowKeepsItsCornerAndItsMinimumAndSavesASizeOfAtLeast500By400) {
  const std::string code = saveNewNote(QStringLiteral("Sizes"), QStringLiteral("text"));
  WINNOTES* w = window("N" + code);
  ASSERT_NE(w, nullptr);
  app().ZOOMWINSIZE = QSize(520, 410);
  w->RECORDZOOM();
  WINNOTESZOOM* zoom = w->ZOOMBUDDY;
  ASSERT_NE(zoom, nullptr);
  EXPECT_EQ(zoom->frameSize(), QSize(520, 410));
  const QPoint corner = zoom->subWindow()->pos();
  // Smaller than built: it springs back, corner kept.
  zoom->setFrameSize(QSize(100, 60));
  EXPECT_EQ(zoom->width(), zoom->MINCANVASWIDTH);
  EXPECT_EQ(zoom->height(), zoom->MINCANVASHEIGHT);
  EXPECT_EQ(zoom->subWindow()->pos(), corner);
  EXPECT_EQ(status(), "Minimum Size for Zoom Window");
  // The editor follows a larger canvas with its margins.
  zoom->setFrameSize(QSize(600, 450));
  EXPECT_EQ(zoom->size() - zoom->_MLE_NOTEMEMO->size(), zoom->MEMOMARGIN);
  // Saving a small size stores the minimum.
  zoom->setFrameSize(QSize(450, 380));
  zoom->menuCommand(MULTILINEEDITACTION::SIZESAVE, "WINDOWSIZESAVE");
  EXPECT_EQ(app().ZOOMWINSIZE, QSize(500, 400));
  EXPECT_EQ(status(), "Minimum Height set");
  w->RECORDZOOMEXIT();
}

// Both windows as the user sees them: every caption whole. QIV_GRAB_DIR keeps their pictures.
TEST_F(NoteWindows, BothWindowsShowTheirCaptionsWhole) {
  const std::string code = saveNewNote(QStringLiteral("A source of some length"), QStringLiteral("Some text"));
  WINNOTES* w = window("N" + code);
  ASSERT_NE(w, nullptr);
  w->RECORDZOOM();
  ASSERT_NE(w->ZOOMBUDDY, nullptr);
  QApplication::processEvents();
  for (QWidget* form : std::initializer_list<QWidget*>{w, w->ZOOMBUDDY.data()}) {
    const std::vector<std::string> faults = testing_gui::captionOverflows(form);
    EXPECT_TRUE(faults.empty()) << form->objectName().toStdString() << ": " << (faults.empty() ? "" : faults[0]);
  }
  if (const char* dir = std::getenv("QIV_GRAB_DIR")) {
    w->subWindow()->grab().save(QString::fromLocal8Bit(dir) + "/winnotes.png");
    w->ZOOMBUDDY->subWindow()->grab().save(QString::fromLocal8Bit(dir) + "/winnoteszoom.png");
  }
  w->RECORDZOOMEXIT();
}

}  // namespace
