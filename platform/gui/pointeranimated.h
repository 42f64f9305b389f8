// The user's animated busy cursor: loaded from its cursor file and set as a window's cursor
// while long work runs. A missing file makes the pointer permanently unavailable, so the
// owner keeps its normal cursor; a long action then shows the system's busy pointer instead.
#pragma once

#include <optional>
#include <string>

#include <QCursor>

class QWidget;

class POINTERANIMATED {
 public:
  explicit POINTERANIMATED(const std::string& path = {});
  virtual ~POINTERANIMATED();

  // With the file available and the pointer in the expected state: flips the state and
  // answers true; otherwise false.
  virtual bool VALID(bool expected);
  // Loads the cursor from the file; answers whether one was loaded.
  bool CURSORANIMATEDSET();
  const std::optional<QCursor>& HANDLE() const { return PTRCURSORANIMATED; }
  // Puts the previous cursor back on window and drops the loaded one; answers whether a
  // loaded cursor was dropped.
  virtual bool DESTROY(QWidget* window);

  // The owner's protocol: switching on remembers the window's cursor and shows the loaded
  // one; switching off restores it. Both do nothing from the wrong state.
  bool switchOn(QWidget* window);
  bool switchOff(QWidget* window);

  // A long action of the owner's: the user's pointer on window when it has one, else the
  // system's busy pointer over the whole program, so that work the user waits for always shows.
  void actionOn(QWidget* window);
  void actionOff(QWidget* window);
  bool actionShown() const { return POINTERON || systemBusy_; }

  bool FILEAVAILABLE = false;
  std::string ANIFILE;
  bool POINTERON = false;
  std::optional<QCursor> PTRCURSORANIMATED;
  // The cursor the window had before; hadCursor false: the window had none of its own.
  std::optional<QCursor> PTRCURSORPREVIOUS;
  bool hadCursor = false;

 private:
  bool systemBusy_ = false;
};
