/*
 * Runs a guided tour with one window per lesson. The constructor takes its texts from LESSON and
 * styles the window; SHOW must follow, because placing needs the frame's final size. Progress
 * lives in the application's options, so it outlasts each window: the buttons change
 * LESSONSGUIDENO, the step reached, and the constructor writes the lesson it builds to
 * LESSONSGUIDELOCK. NEXT closes the window and, for steps 2 to 4, opens the one the coming lesson
 * is about, while CANCEL ends the tour.
 */
#include "tools/winlessons.h"

#include <algorithm>

#include <QEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPalette>
#include <QPushButton>
#include <QScreen>

#include "app/app_services.h"
#include "app/app_user.h"
#include "app/window_names.h"
#include "app/window_registry.h"
#include "core/sysid.h"
#include "notes/shell/qivshellwindow.h"
#include "platform/gui/resource_locator.h"
#include "platform/gui/text_boundary.h"

namespace {

// The lessons' own colour, and the plain one of an 800 x 600 screen (whose few colours would
// dither it).
const QColor kLessonsPink(255, 128, 192);
const QColor kLessonsPlain(255, 255, 255);

// Makes one example line: 15 spaces, the text and a line end, so "Travel:Europe:Italy" grows from
// 19 to 36 characters and calls can be chained without separators.
std::string lessonsIndented(const std::string& line) { return std::string(15, ' ') + line + "\r\n"; }

}  // namespace

_WINLESSONS::_WINLESSONS(gui::ShellWindow* owner) : gui::ChildWindow(owner, LAYOUT) { bindControls(controls()); }

// ---- the six lessons -----------------------------------------------------------------------

WINLESSONS::Lesson WINLESSONS::LESSON(uint16_t n, const std::string& title) {
  // Begins with a comma because lessons 2 and 3 put their own clause before it, as in "Close the
  // Topics Management window, then select NEXT>> to continue...".
  const std::string thenNext = ", then select NEXT>> to continue...";
  switch (n) {
    case 1:
      // The values are the caption title, the left edge wanted, the question, the main text and
      // the closing hint. A left edge of 0 asks COORDS to centre the lesson; the others are upper
      // limits in pixels.
      return {"TOPICS", 0, "First we will add some new Topics of interest to you.  What are Topics?",
              "Topics are the keywords that file your Notes: short words such as Family, Recipes, Taxes or "
              "Travel.  A Note may carry many Topics, and a Topic finds every Note that carries it.\r\n\r\n"
              "Topics may also be written in an extended form, from the general to the particular (the "
              "separator \":\" is optional):\r\n" +
                  lessonsIndented("Garden:Roses") + lessonsIndented("Garden:Vegetables:Tomatoes") +
                  lessonsIndented("Travel:Europe:Italy") + lessonsIndented("Work:Projects:Budget") +
                  lessonsIndented("Writing Ideas") +
                  "\r\nTopics are managed from TOPICS on the MainMenu: there you edit and delete them, import "
                  "and export them, merge two Topics into one, sort them into groups and print usage reports.",
              "There are 6 hands-on Lessons.  Select NEXT>> to continue..."};
    case 2:
      return {"ADD NEW TOPIC", 420, "How do I add my own Topics?  Do I have to save any changes that I make?",
              "In the Topics Management window click the NEW (blank page) Icon on the toolbar and type your "
              "Topic.\r\n\r\nEvery edit is finished by choosing SAVE CHANGES to keep it or CANCEL CHANGES to "
              "drop it: nothing is kept until you save.  The window's title shows whether you are in VIEW "
              "mode or EDIT mode.\r\n\r\nRest the mouse over any control to see its Help Tip.  Add a few "
              "Topics of your own now; when you are done, close the window with the right-most Icon of its "
              "toolbar.",
              "Close the Topics Management window" + thenNext};
    case 3:
      return {"ADD NEW NOTE, Note Detail Window", 650, "Besides entering Text, what are the other Note functions?",
              "A new Note Detail window is open.  Type the Source of the Note (where it comes from) and its "
              "Text, then click SAVE.  You may come back and edit the Note at any time: its Topics, the Note "
              "Origin, an Expiration Date and the Text.\r\n\r\nGive the Note its Topics from the \"Topics "
              "Available List\": double click a Topic, or highlight it and click the yellow arrow "
              "button.\r\n\r\nFor more room to write, open the ZOOM DETAIL window; double click a writing area "
              "to switch between the Note Detail and its Zoom Detail.",
              "Save your Note, close the Note Detail" + thenNext};
    case 4:
      return {"QUERY VIEW FEATURES", 700, "Now let's examine features of the QUERY VIEW into our Notes Library.",
              "The QUERY VIEW is the first window of " + title +
                  ", built in with it: it lists every Note of your Notes Library.  The ZOOMLIST toolbar option "
                  "shows the list in a larger view, and a double click opens a Note.\r\n\r\nTo filter the "
                  "Notes, highlight the sample Topic \"Test:Filter\" and click SET NOTES FILTER: the \"FILTER "
                  "Notes Library To\" box shows what the list holds.  TEXT SEARCH finds Notes by words in "
                  "their Text, and CLEAR NOTES FILTER shows every Note again.\r\n\r\nAfter NEXT, click the "
                  "Icon \"Open Outliner with Filtered Notes List\".",
              "Ready for OUTLINER? Click NEXT>> then OPEN OUTLINER Icon..."};
    // The closing hint's order matters: NEXT moves the step to 6 while the outliner is open, and
    // its closing then brings the last lesson. If it is already closed, _PB_NEXT asks the guide
    // itself.
    case 5:
      return {"OUTLINER", 750, "Welcome to the drag-and-drop Outliner and quick Report Generator!",
              "The Notes panel holds the Notes you filtered in the Query View.  Drag Notes from it into the "
              "branches of an Outline.\r\n\r\nCreate the sample section \"Reports\" with CREATE and the "
              "standard option.  The right mouse button opens a menu to add, delete, rename and move "
              "branches; you may also drag branches to move them.\r\n\r\nWhen your Outline is ready, click "
              "the PRINT Icon to write a quick draft report of its Notes.",
              "Select NEXT>> first, then close the Outliner..."};
    // The promise that DONE! opens the Quick Lists and the Query View is kept by _PB_CANCEL, so
    // change the two together.
    case 6:
      return {"FINAL REMARKS", 0, "Tell me more about " + title + "'s power to organize and manage my notes!",
              "When you click DONE!, the Quick Lists and the Query View open, ready for your work.  The "
              "Projects manager keeps a desktop of windows for each of your projects.\r\n\r\nRead the sample "
              "Note \"#Readme First!\" for more about " +
                  title +
                  ".  Every window has a Quick Help summary, and the Documentation help file describes all of "
                  "" +
                  title +
                  ".\r\n\r\nTo learn more, choose \"Help Overview and Quick Start.\" from the MainMenu "
                  "Help.",
              "Good luck with your writing and notes management!"};
    // A number outside 1 to 6 gives an empty lesson: blank texts and a left edge of 0.
    default: return {};
  }
}

// ---- building a lesson ---------------------------------------------------------------------

WINLESSONS::WINLESSONS(QIVSHELLWINDOW* owner, uint16_t n) : _WINLESSONS(owner), LESSONNO(n), shell_(owner) {
  // Without a shell, application or identity the title is empty and the window is still built.
  app::AppServices* app = shell_ ? shell_->APP : nullptr;
  const std::string title = app && app->identity() ? app->identity()->NAMETITLE(false) : std::string();

  const QColor background = IS800X600() ? kLessonsPlain : kLessonsPink;
  // The window and its labels are painted alike, or the labels would stand out as patches. Each
  // palette is a changed copy, which keeps the other colours, and the Window colour fills a child
  // widget only with autoFillBackground on.
  for (QWidget* painted :
       std::initializer_list<QWidget*>{this, _ICON_TUTOR, _TEXTSHOW_TITLE, _TEXTSHOW_INFO, _TEXTSHOW_NEXT}) {
    QPalette palette = painted->palette();
    palette.setColor(QPalette::Window, background);
    painted->setPalette(palette);
    painted->setAutoFillBackground(true);
  }
  _TEXTSHOW_INFO->setWordWrap(true);
  _TEXTSHOW_INFO->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  _TEXTSHOW_TITLE->setWordWrap(true);
  _TEXTSHOW_NEXT->setWordWrap(true);

  // The base's button needs its qualified name because this class has a method of the same name
  // that hides it. The click goes through dispatch by name, not straight to the method.
  connect(_WINLESSONS::_PB_NEXT, &QPushButton::clicked, this, [this] { dispatch("_PB_NEXT"); });
  connect(_WINLESSONS::_PB_CANCEL, &QPushButton::clicked, this, [this] { dispatch("_PB_CANCEL"); });

  if (app) app->options().LESSONSGUIDELOCK = n;
  // No close box: the tour is left through its buttons.
  if (QMdiSubWindow* frame = subWindow()) {
    frame->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    frame->setWindowIcon(gui::loadIcon("ICON_TUTOR"));
  }

  const Lesson lesson = LESSON(n, title);
  _TEXTSHOW_TITLE->setText(gui::toQt(lesson.question));
  _TEXTSHOW_INFO->setText(gui::toQt(lesson.info));
  _TEXTSHOW_NEXT->setText(gui::toQt(lesson.next));
  // The last lesson has nowhere to go on to, so NEXT is disabled and the cancel button becomes
  // DONE!, taking the Enter key and the focus.
  if (n >= LESSONCOUNT) {
    _WINLESSONS::_PB_NEXT->setEnabled(false);
    _WINLESSONS::_PB_CANCEL->setText(QStringLiteral("&DONE!"));
    _WINLESSONS::_PB_CANCEL->setDefault(true);
    _WINLESSONS::_PB_CANCEL->setFocus();
  }
  // Lesson 2 is captioned with the application title followed by " Lesson No. 2 -- ADD NEW TOPIC".
  setCaption(title + " Lesson No. " + std::to_string(n) + " -- " + lesson.title);
  across_ = lesson.across;
}

void WINLESSONS::SHOW() {
  // The lesson comes up beside the window it was opened for and never takes the keys from it:
  // what the user types next belongs there, not to the lesson's buttons.
  gui::ChildWindow* working = shell_ ? shell_->activeChild() : nullptr;
  // Placed once shown: the frame has its final size only then.
  showMode(0);
  place();
  // Activating the working window also brings it to the front, so the lesson is raised afterwards
  // to stay visible without becoming active. A window that is closing, or has no frame, is passed
  // over.
  if (working && working != this && !working->isClosing() && working->subWindow() && subWindow()) {
    shell_->clientArea()->setActiveSubWindow(working->subWindow());
    subWindow()->raise();
  }
  // The first lesson comes up while the shell may still grow to its stored size: until the user
  // moves the window it keeps its place on the canvas as that grows.
  if (shell_ && shell_->clientArea()) shell_->clientArea()->viewport()->installEventFilter(this);
}

void WINLESSONS::place() {
  // Makes COORDS work out VERTICAL afresh, since the canvas may have changed size since the last
  // placing.
  placed_ = false;
  // COORDS must run before VERTICAL is read on the next line, because it sets it.
  const long across = COORDS(across_);
  setOrigin(QPoint(static_cast<int>(across), static_cast<int>(VERTICAL)));
  // The position is read back from the frame, so eventFilter compares like with like when it
  // checks whether the user has moved the window.
  if (subWindow()) placedAt_ = subWindow()->pos();
}

bool WINLESSONS::eventFilter(QObject* watched, QEvent* event) {
  // A frame still at placedAt_ has not been moved and is placed again for the new canvas size.
  // Once it stands elsewhere the filter removes itself, and later resizes leave the window alone.
  // The event is passed on in both cases.
  if (event->type() == QEvent::Resize && subWindow() && !isClosing()) {
    if (subWindow()->pos() == placedAt_) place();
    else watched->removeEventFilter(this);
  }
  return _WINLESSONS::eventFilter(watched, event);
}

// Returns the left edge and, on the first call after a reset, sets VERTICAL to the top edge. With
// a 1000 x 700 canvas and a 400 x 300 frame, VERTICAL is 400 / 2 = 200 and the room across is 600:
// a request of 0 gives 300, 420 gives 420, and 650 is cut to 600 so that the frame ends at the
// canvas edge.
long WINLESSONS::COORDS(long request) {
  const QSize canvas = shell_ ? shell_->canvasSize() : QSize();
  const QSize frame = frameSize();
  if (!placed_) {
    VERTICAL = canvas.height() - frame.height();
    // Only spare room is halved; when the frame is taller than the canvas the negative difference
    // stands, which lines up the bottom edges. The width is treated likewise.
    if (VERTICAL > 0) VERTICAL /= 2;
    placed_ = true;
  }
  long across = canvas.width() - frame.width();
  if (request == 0) {
    if (across > 0) across /= 2;
  } else if (request > 0) {
    across = std::min(across, request);
  }
  return across;
}

bool WINLESSONS::IS800X600() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // With no primary screen the answer is false, so the lesson gets its pink background.
  return screen && IS800X600(screen->size());
}

// ---- the buttons ---------------------------------------------------------------------------

void WINLESSONS::_PB_NEXT() {
  if (!shell_) return;
  app::AppServices* app = shell_->APP;
  const uint16_t x = IS800X600() ? 1 : 10;
  app::UserOptions& options = app->options();
  // The step is raised before any window opens, because the guide reads it to choose the lesson:
  // leaving lesson 1 makes it 2, and the topics window opens for lesson 2.
  const uint16_t next = ++options.LESSONSGUIDENO;
  // The shell is copied to a local so that nothing after closeWindow() needs this object's
  // members.
  QIVSHELLWINDOW* shell = shell_;
  closeWindow();
  // Step 5 opens nothing here, as its lesson text sends the user to the outliner icon. A step past
  // the last lesson resets the tour to 0.
  switch (next) {
    case 2: shell->APPTOPICSAT(x); break;
    case 3: shell->NOTESADDNEW(); break;
    case 4: shell->NOTESQUERYAT(x); break;
    case LESSONCOUNT + 1: options.LESSONSGUIDENO = 0; break;
    default: break;
  }
  // The window a lesson works in brings its lesson up when it shows; one that this version has
  // not got must not end the tour, so the guide is asked here too (it builds each lesson once).
  if (next >= 2 && next <= 4) shell->LESSONSGUIDE();
  // The last lesson comes as the outliner closes; one the user closed before NEXT brings it now.
  if (next == LESSONCOUNT && (!shell->WINOUTLINER || shell->WINOUTLINER->isClosing())) shell->LESSONSGUIDE();
}

void WINLESSONS::_PB_CANCEL() {
  if (!shell_) return;
  app::AppServices* app = shell_->APP;
  // Read before the step is set to 0, which would lose the answer. Only leaving from the last
  // lesson opens the working windows below; cancelling earlier just closes the lesson.
  const bool last = app->options().LESSONSGUIDENO == LESSONCOUNT;
  app->options().LESSONSGUIDENO = 0;
  QIVSHELLWINDOW* shell = shell_;
  closeWindow();
  if (last) {
    shell->NOTESQUERYAPP();
    shell->APPLISTS();
  }
}

// ---- the shell's lessons guide builds it ---------------------------------------------------

namespace {

// Building and showing are separate steps: the constructor stores the left edge wanted, and SHOW
// uses it once the frame has its size. The shell is passed as owner and no pointer is kept here.
void openLesson(QIVSHELLWINDOW& shell, uint16_t lesson) {
  auto* window = new WINLESSONS(&shell, lesson);
  window->SHOW();
}

// Constructed at start-up, this ties the window's name to its layout and gives the shell
// openLesson as the way to build a lesson by number.
const WindowRegistrar registeredLessons(WindowClassInfo::of<WINLESSONS>(windownames::WINLESSONS, WindowKind::Window)
                                            .shows(layouts::_winLessons::LAYOUT)
                                            .opens(QIVSHELLWINDOW::LessonsClass(openLesson)));

}  // namespace
