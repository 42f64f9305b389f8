// The keys a modal box takes: only those pressed for it. A box that asks before something is
// deleted usually opens at a key press (Alt+D), and the key that asked may still be down, or
// repeating, when the box shows: the box must not take that key's repeat as its answer.
#pragma once

#include <set>

#include <QObject>

class QKeyEvent;
class QWidget;

namespace gui {

// While one lives, the box it watches ignores a key already down when the box showed (its
// repeats and its release), and the repeat of any key that answers a box (Enter, Space, Escape,
// an Alt letter). A key pressed in the box repeats as usual otherwise (an arrow, a letter typed
// into the box's edit).
class DeliberateKeys : public QObject {
 public:
  explicit DeliberateKeys(QWidget* box);
  ~DeliberateKeys() override;
  DeliberateKeys(const DeliberateKeys&) = delete;
  DeliberateKeys& operator=(const DeliberateKeys&) = delete;

  // How many boxes have shown in this process: a held key that sees the count change ran into a
  // box between two of its repeats.
  static unsigned long boxesShown();
  // Whether a key answers a box: Enter, Space, Escape or an Alt chord.
  static bool answersBox(const QKeyEvent& key);
  // Every key event the application delivers, seen before anyone else sees it (the application
  // object's notify): which keys are down. The repeat flag alone does not tell a held key: an
  // input method (the label editor of a tree has one, the tree has not) hands the repeats on
  // without it, and the X server's detectable repeat sends presses without releases.
  static void see(const QEvent& event);
  // Whether a press is the repeat of a key held down: flagged so, or a press of a key that is
  // still down (no release since its press) coming within a second of the one before, as a
  // repeat comes.
  static bool isRepeat(const QKeyEvent& key);
  // Whether the key is the repeat of a held chord, which runs its command once wherever it is
  // handled (the accelerator tables, a menu title and the item of the menu it drops, a window's
  // or a list's own keys), so that the repeat is dropped: Alt, Ctrl or the logo key with any key
  // but a modifier. What moves or erases (the arrows, Home, End, the page keys, Backspace,
  // Delete) repeats unless inTables (the key is in the accelerator tables), and so does a Ctrl
  // key of an editor (receiver) outside the tables: its undo, paste, word moves.
  static bool repeatOfHeldChord(const QKeyEvent& key, const QObject* receiver, bool inTables);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* box_;
  std::set<int> pressedHere_;  // keys pressed since the box showed and not released yet
};

}  // namespace gui
