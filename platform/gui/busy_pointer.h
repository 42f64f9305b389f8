// The busy pointer. BusyPointer shows Qt's busy cursor over the whole program while long
// table work runs (nesting counted); cursor files give windows the user's chosen cursor.
#pragma once

#include <optional>
#include <string>

#include <QCursor>

class QWidget;

namespace gui {

class BusyPointer {
 public:
  static void on();
  static void off();  // an unmatched off is ignored
  static bool isOn();

  // A box or dialog that waits for the user stands under the arrow, not under the busy pointer
  // of the work that asked it: for its scope, while the busy pointer is on.
  class Paused {
   public:
    Paused();
    ~Paused();
    Paused(const Paused&) = delete;
    Paused& operator=(const Paused&) = delete;

   private:
    bool pushed_ = false;
  };

  // On for a scope.
  class Scope {
   public:
    Scope() { on(); }
    ~Scope() { off(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
  };
};

// Loads a cursor from a file: Windows cursor (.cur), the first frame of an animated cursor
// (.ani, RIFF "ACON") or any image Qt reads. Nothing when the file is missing or unreadable.
std::optional<QCursor> loadCursorFile(const std::string& path);

}  // namespace gui
