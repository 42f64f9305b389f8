// MULTILINEEDITACTION: the multi-line edit in which a note's text is written, in the note detail
// and zoom windows. Its right-button menu (MULTILINEEDITACTIONPOPUP, items 607 to 629) offers
// reference markers, a file inserted between file markers, the clean-ups of lines, blanks and
// tabs, the clipboard, four font sizes and "Save &Window Size". The editor does not run those
// items itself: a choice goes to the owner window's menu command, which offers the id to
// MENUCOMMANDACTION, MENUCOMMANDFONT and MENUCOMMANDEX in that order. A double click asks the
// owner window for its DOUBLECLICKACTION.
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

namespace gui {
class Menu;
}

class MULTILINEEDITACTION : public QTextEdit {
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
  // The text items (609, 610, 611, 613, 615, 616, 619, 620, 621); true when handled.
  bool MENUCOMMANDACTION(int id);
  // The font items: the new size, 0 for any other id.
  uint16_t MENUCOMMANDFONT(int id, uint16_t current);
  // Copy (614) and the owner's WINDOWSIZESAVE (629); true when handled.
  bool MENUCOMMANDEX(int id);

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

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  // Replaces the whole text as one step of the undo history, the control disabled meanwhile.
  void rewrite(const std::string& stored);
  void chosen(int id, const QString& event);

  std::unique_ptr<gui::Menu> menu_;
};
