// MULTILINEEDITACTION: the multi-line edit in which a note's text is written, in the note detail
// and zoom windows. Its right-button menu (MULTILINEEDITACTIONPOPUP, items 607 to 629) offers
// reference markers, a file inserted between file markers, the clean-ups of lines, blanks and
// tabs, the clipboard, four font sizes and "Save &Window Size". The editor runs each item by its
// event's name (QIV_EVENTS) and tells its owner window what the window keeps: a change of the
// text (edited) and a chosen font size (fontChosen); "Save &Window Size" is the owner window's
// WINDOWSIZESAVE, and the headings run nothing. A double click asks the owner window for its
// DOUBLECLICKACTION.
//
// The text is read and written as the stored form: Windows-1252 bytes with CR LF line ends,
// read back raw (a no-break space stays one). Text changes of the menu go through the edit's
// undo history, so they count as the user's own typing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QTextEdit>

#include "platform/gui/event_target.h"

namespace gui {
class Menu;
}

class MULTILINEEDITACTION : public QTextEdit, public gui::EventTarget {
  Q_OBJECT
 public:
  // Item ids of the context menu.
  enum : int {
    POPUP = 607,
    URLMARKERS = 609,
    FILEMARKERS = 610,
    LOCATEFILE = 611,
    CUT = 613,
    COPY = 614,
    PASTE = 615,
    CLEAR = 616,
    LINES = 619,
    SPACES = 620,
    TABS = 621,
    FONT8 = 624,
    FONT10 = 625,
    FONT12 = 626,
    FONT14 = 627,
    SIZESAVE = 629,
  };

  explicit MULTILINEEDITACTION(QWidget* owner);
  ~MULTILINEEDITACTION() override;

  // The context menu (owned by the editor).
  gui::Menu* CONTEXTMENU() const { return menu_.get(); }

  // ---- typed operations ----
  // Wraps the selection in "<URL>" ... "</URL>" (type "U") or "<FILE>" ... "</FILE>"; the
  // caret stands after the closing marker.
  void INSERTSTUFF(const std::string& type);
  // Moves the check mark from the old size's item to the new one's and sets the font
  // "MS Sans Serif" at the new size (0: the font's default size); answers the new size.
  uint16_t FONTSET(uint16_t oldSize, uint16_t newSize);
  // Background white for "W", cyan otherwise; the font size; item 629 enabled only when the
  // owner may save its size.
  void SETUP(const std::string& brushType, uint16_t fontSize, bool sizeSaveAllowed);

  void FORMATLINES();
  void FORMATSPACES();
  void FORMATTABS();
  // Asks for a file (FILEGET, starting in the home folder) and puts it between file markers in
  // place of the selection; false when none was chosen or its path cannot be held in 1252.
  bool INSERTFILE();

  // ---- the text ----
  // The stored form of the text; nothing when a character cannot be held in 1252.
  std::optional<std::string> VALUE() const;
  // Fills the editor with a stored text. A fill of the program: nothing counts as typed.
  void setValue(const std::string& stored);
  // The selected text in the stored form ("" when nothing is selected).
  std::string selectionValue() const;

  // The file chooser INSERTFILE uses: FILEGET unless a test puts its own.
  std::function<std::string(QWidget* owner, const std::string& caption)> fileChooser;

  // The open-file dialog with the caption ("SELECT FILE" when empty), read-only, starting in the
  // home folder; the chosen path as 1252 bytes, "" when cancelled.
  static std::string FILEGET(QWidget* owner, const std::string& caption);

  // ---- the context menu's items ----
  // The text items change the text as the user's typing does, and say so (edited); Locate FILE
  // Insert only when a file was inserted.
  void urlMarkersCommand() {
    textCommand([this] { INSERTSTUFF("U"); });
  }
  void fileMarkersCommand() {
    textCommand([this] { INSERTSTUFF("F"); });
  }
  void locateFileCommand();
  void linesCommand() {
    textCommand([this] { FORMATLINES(); });
  }
  void spacesCommand() {
    textCommand([this] { FORMATSPACES(); });
  }
  void tabsCommand() {
    textCommand([this] { FORMATTABS(); });
  }
  void cutCommand() {
    textCommand([this] { cut(); });
  }
  void pasteCommand() {
    textCommand([this] { paste(); });
  }
  void clearCommand() {
    textCommand([this] { textCursor().removeSelectedText(); });
  }
  void copyCommand() { copy(); }
  // The font items set the size and say so (fontChosen).
  void font8Command() { fontCommand(8); }
  void font10Command() { fontCommand(10); }
  void font12Command() { fontCommand(12); }
  void font14Command() { fontCommand(14); }
  // The owner window's WINDOWSIZESAVE.
  void WINDOWSIZESAVE();
  void MULTILINEEDITACTION_LAUNCH_KEYS() {}
  void MULTILINEEDITACTION_FORMAT() {}
  void MULTILINEEDITACTION_BLOCK_TEXT() {}
  void MULTILINEEDITACTION_FONT_() {}

  QIV_EVENTS(MULTILINEEDITACTION, gui::EventTarget, (MULTILINEEDITACTION_INSERT_URL_MARKERS, urlMarkersCommand),
             (MULTILINEEDITACTION_INSERT_FILE_MARKERS, fileMarkersCommand),
             (MULTILINEEDITACTION_LOCATE_FILE_INSERT, locateFileCommand), (MULTILINEEDITACTION_LINES, linesCommand),
             (MULTILINEEDITACTION_SPACES, spacesCommand), (MULTILINEEDITACTION_TABS, tabsCommand),
             (MLEA_CUT, cutCommand), (MLEA_COPY, copyCommand), (MLEA_PASTE, pasteCommand), (MLEA_DELETE, clearCommand),
             (MULTILINEEDITACTION__8_PT, font8Command), (MULTILINEEDITACTION__10_PT, font10Command),
             (MULTILINEEDITACTION__12_PT, font12Command), (MULTILINEEDITACTION__14_PT, font14Command), WINDOWSIZESAVE,
             MULTILINEEDITACTION_LAUNCH_KEYS, MULTILINEEDITACTION_FORMAT, MULTILINEEDITACTION_BLOCK_TEXT,
             MULTILINEEDITACTION_FONT_)

 signals:
  // A text item of the context menu changed the text.
  void edited();
  // A font item of the context menu set this size.
  void fontChosen(uint16_t size);

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  // Replaces the whole text as one step of the undo history, the control disabled meanwhile.
  void rewrite(const std::string& stored);
  void chosen(int id, const QString& event);
  template <class Change>
  void textCommand(Change change) {
    change();
    emit edited();
  }
  void fontCommand(uint16_t size);

  std::unique_ptr<gui::Menu> menu_;
  uint16_t fontSize_ = 0;  // the size set last (0: the font's default size)
};
