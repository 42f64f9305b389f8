// UNIQUEWINDOWS: a small keyed list of windows and dialogs of which at most one per name may be
// open (the shell's help dialogs, a help dialog's pop-ups). A caller asks OPENED first; when
// the name is listed its window comes forward and nothing new is made, otherwise the caller
// creates the window and lists it with ADD. The window takes itself off with REMOVE when it is
// destroyed; the owner ends them all with DESTROYALL. Freed slots are not reused.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QPointer>
#include <QWidget>

class UNIQUEWINDOWS {
 public:
  UNIQUEWINDOWS() = default;
  virtual ~UNIQUEWINDOWS() = default;

  // Appends {name, window}; an existing name is not checked.
  virtual void ADD(const std::string& name, QWidget* window);
  // Frees the first slot whose name equals name exactly.
  virtual void REMOVE(const std::string& name);
  // The first slot whose name equals name: its window is shown, brought forward and given the
  // focus, answer true; false when absent (or its window is already gone).
  virtual bool OPENED(const std::string& name);

  // Ends every listed window: a dialog (gui::Dialog) with its end-dialog, any other window by
  // closing it; then the list is emptied.
  void DESTROYALL();

  // Number of slots, freed ones included (the list only grows until DESTROYALL).
  std::size_t slotCount() const { return slots_.size(); }

 private:
  std::vector<std::optional<std::pair<std::string, QPointer<QWidget>>>> slots_;
};
