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

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* box_;
  std::set<int> pressedHere_;  // keys pressed since the box showed and not released yet
};

}  // namespace gui
