// The tutorial: six hands-on lessons, each a small child window beside the real windows the user
// works in. The tour is the application's lesson number (0 off, 1 to 6 the current lesson); the
// shell's lessons guide builds the window of the current lesson whenever one of the tour's
// windows shows, once per number.
//
// NEXT goes to the next lesson and opens the window it works in (topics, a new note, the query
// view); lessons 5 and 6 come when the user opens and then closes the outliner (lesson 6 at NEXT
// when the outliner was closed first). CANCEL ends the
// tour; on lesson 6 it reads "&DONE!" and opens the query view and the quick lists. The window
// has no close box and does not close by keys: it is left only through its buttons.
#pragma once

#include <cstdint>
#include <string>

#include <QPoint>
#include <QSize>

#include "platform/gui/child_window.h"
#include "resources/layouts/_winLessons.h"

class QIVSHELLWINDOW;

// The window's layout ("_winLessons") with its controls.
class _WINLESSONS : public gui::ChildWindow, public layouts::_winLessons {
  Q_OBJECT
 public:
  explicit _WINLESSONS(gui::ShellWindow* owner);
};

class WINLESSONS : public _WINLESSONS {
  Q_OBJECT
 public:
  static constexpr uint16_t LESSONCOUNT = 6;

  // One lesson: its title, where the window stands across the canvas (0 centred, above 0 at
  // most that far from the left, below 0 against the right edge), question, explanation and
  // the hint what to do next.
  struct Lesson {
    std::string title;
    long across = 0;
    std::string question;
    std::string info;
    std::string next;
  };
  // Lesson n (1 to 6) for the application's title.
  static Lesson LESSON(uint16_t n, const std::string& title);

  // INIT: the window of lesson n over the shell, placed and filled; records n as built.
  WINLESSONS(QIVSHELLWINDOW* owner, uint16_t n);

  uint16_t LESSONNO = 0;
  long VERTICAL = 0;  // computed at the first placement

  // Shows the window and places it where its lesson asks.
  void SHOW();

  void _PB_NEXT();
  void _PB_CANCEL();
  // The window's place across the canvas for a request (see Lesson::across); the first call
  // also fixes its height on the canvas (centred, or 0 when it does not fit).
  long COORDS(long request);
  // Whether the screen is exactly 800 x 600 pixels: the lessons then use a plain background
  // and the windows they open stand near the left edge.
  static bool IS800X600();
  static bool IS800X600(QSize screen) { return screen == QSize(800, 600); }

  QIV_EVENTS(WINLESSONS, _WINLESSONS, _PB_NEXT, _PB_CANCEL)

 protected:
  // Closed only by its own buttons: not by the frame, its menu or keys.
  bool queryClose() override { return closingByProgram(); }
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QIVSHELLWINDOW* shell_ = nullptr;
  void place();

  bool placed_ = false;
  long across_ = 0;
  QPoint placedAt_;
};
