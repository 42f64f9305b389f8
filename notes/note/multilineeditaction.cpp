/*
 * Edits a note's text as plain text and converts between the shown form and the stored bytes at
 * its borders, VALUE and setValue. A menu choice arrives in chosen as an event name and is
 * dispatched to a command, which changes the text or font and then signals the owner. The
 * clean-ups read the whole text through VALUE, pass it to memotext and put the result back with
 * rewrite, which keeps the undo history. Window size saving and double clicks are handed by name
 * to the nearest ChildWindow above the editor.
 */
#include "notes/note/multilineeditaction.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QTextCursor>

#include "app/app_services.h"
#include "core/sysid.h"
#include "notes/shell/memo_text.h"
#include "platform/gui/child_window.h"
#include "platform/gui/colors.h"
#include "platform/gui/layout_table.h"
#include "platform/gui/menu.h"
#include "platform/gui/shell_window.h"
#include "platform/gui/text_boundary.h"
#include "platform/gui/widget_factory.h"
#include "resources/menus/MultiLineEditActionPopup.h"

namespace {

// The font item of a size; 0 for a size without one.
int fontItem(uint16_t size) {
  switch (size) {
    case 8: return MULTILINEEDITACTION::FONT8;
    case 10: return MULTILINEEDITACTION::FONT10;
    case 12: return MULTILINEEDITACTION::FONT12;
    case 14: return MULTILINEEDITACTION::FONT14;
    default: return 0;
  }
}

// The window the editor belongs to.
gui::ChildWindow* ownerWindow(const QWidget* widget) {
  // The search starts at the parent, so the widget itself is not considered, and a null widget
  // gives null.
  for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
    if (auto* window = dynamic_cast<gui::ChildWindow*>(w)) return window;
  return nullptr;
}

// Qt's raw document text as shown lines: block and line separators become LF, a no-break space
// stays one (toPlainText would make it a blank).
QString rawShown(QString text) {
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  text.replace(QChar::LineSeparator, QLatin1Char('\n'));
  return text;
}

}  // namespace

MULTILINEEDITACTION::MULTILINEEDITACTION(QWidget* owner)
    : QTextEdit(owner), menu_(std::make_unique<gui::Menu>(gui::MenuSpec::load(menus::MultiLineEditActionPopup::NAME))) {
  // Pasted text loses its formatting here, as the stored form has no place for it.
  setAcceptRichText(false);
  setLineWrapMode(QTextEdit::WidgetWidth);
  gui::guardCp1252(this);
  connect(menu_.get(), &gui::Menu::chosen, this, &MULTILINEEDITACTION::chosen);
}

MULTILINEEDITACTION::~MULTILINEEDITACTION() = default;

// ---------------------------------------------------------------- the text

std::optional<std::string> MULTILINEEDITACTION::VALUE() const {
  // An empty optional means a character outside 1252 and is not the same as an empty text, which
  // comes back as an empty string.
  std::optional<std::string> bytes = gui::fromQt(rawShown(document()->toRawText()));
  if (!bytes) return std::nullopt;
  return memotext::toStored(*bytes);
}

void MULTILINEEDITACTION::setValue(const std::string& stored) {
  // Without the undo history the fill is the program's, never the user's typing.
  document()->setUndoRedoEnabled(false);
  setPlainText(gui::toQt(memotext::toShown(stored)));
  // From here on the modified flag speaks only of changes made after the fill.
  document()->setModified(false);
  document()->setUndoRedoEnabled(true);
}

std::string MULTILINEEDITACTION::selectionValue() const {
  const QTextCursor cursor = textCursor();
  if (!cursor.hasSelection()) return {};
  std::optional<std::string> bytes = gui::fromQt(rawShown(cursor.selectedText()));
  return bytes ? memotext::toStored(*bytes) : std::string();
}

void MULTILINEEDITACTION::rewrite(const std::string& stored) {
  setEnabled(false);
  QTextCursor cursor(document());
  // Inserting over a full selection is a single undo step, whereas setPlainText would throw the
  // undo history away.
  cursor.select(QTextCursor::Document);
  cursor.insertText(gui::toQt(memotext::toShown(stored)));
  setEnabled(true);
}

// ---------------------------------------------------------------- typed operations

void MULTILINEEDITACTION::INSERTSTUFF(const std::string& type) {
  // Every type other than "U" gets the file markers. With "abc" selected, "U" leaves
  // <URL>abc</URL>; with nothing selected the two markers stand side by side.
  const bool url = type == "U";
  const QString open = QString::fromLatin1(url ? memotext::URLOPEN : memotext::FILEOPEN);
  const QString close = QString::fromLatin1(url ? memotext::URLCLOSE : memotext::FILECLOSE);
  QTextCursor cursor = textCursor();
  // Read before the insertion, which replaces the selection. Paragraph separators in it become
  // paragraphs again when insertText puts them back.
  const QString selected = cursor.selectedText();
  cursor.insertText(open + selected + close);
  setTextCursor(cursor);  // after the closing marker, nothing selected
}

uint16_t MULTILINEEDITACTION::FONTSET(uint16_t oldSize, uint16_t newSize) {
  // The old item is cleared before the new one is set, so FONTSET(10, 10) ends with the 10 point
  // item checked. A size without an item, such as 9, touches no check mark.
  if (int old = fontItem(oldSize)) menu_->setChecked(old, false);
  if (int now = fontItem(newSize)) menu_->setChecked(now, true);
  gui::FontSpec spec;
  spec.face = "MS Sans Serif";
  spec.points = newSize;
  QFont face = gui::WidgetFactory::font(spec, font());
  // Zero is not a usable point size in Qt, so the size of the application's default font takes its
  // place.
  if (newSize == 0) face.setPointSizeF(QFont().pointSizeF());
  setFont(face);
  fontSize_ = newSize;
  return newSize;
}

void MULTILINEEDITACTION::SETUP(const std::string& brushType, uint16_t fontSize, bool sizeSaveAllowed) {
  QPalette p = palette();
  p.setColor(QPalette::Base, gui::basicColor(brushType == "W" ? 7 : 3));
  setPalette(p);
  // An old size of 0 has no menu item, so nothing is unchecked here.
  FONTSET(0, fontSize);
  menu_->setEnabled(SIZESAVE, sizeSaveAllowed);
}

void MULTILINEEDITACTION::locateFileCommand() {
  if (INSERTFILE()) emit edited();
}

void MULTILINEEDITACTION::fontCommand(uint16_t size) {
  // fontSize_ still holds the previous size at this point, which is how FONTSET knows the check
  // mark to clear. SETUP calls FONTSET directly and so sends no fontChosen.
  FONTSET(fontSize_, size);
  emit fontChosen(size);
}

void MULTILINEEDITACTION::WINDOWSIZESAVE() {
  if (gui::ChildWindow* window = ownerWindow(this)) window->handleEvent("WINDOWSIZESAVE");
}

void MULTILINEEDITACTION::FORMATLINES() {
  // When VALUE gives nothing the text stays untouched, since a rewrite from incomplete bytes would
  // lose characters. The same holds for FORMATSPACES and FORMATTABS.
  if (auto text = VALUE()) rewrite(memotext::formatLines(*text));
}

void MULTILINEEDITACTION::FORMATSPACES() {
  if (auto text = VALUE()) rewrite(memotext::formatSpaces(*text));
}

void MULTILINEEDITACTION::FORMATTABS() {
  if (auto text = VALUE()) rewrite(memotext::formatTabs(*text));
}

bool MULTILINEEDITACTION::INSERTFILE() {
  const app::AppServices* app = app::services();
  const std::string caption =
      "LOCATE FILE for " + (app && app->identity() ? app->identity()->NAMETITLE() : std::string());
  // The shell window is preferred as the dialog's parent; the editor's own top-level window serves
  // when there is none.
  QWidget* owner = app && app->SHELLWINGET() ? app->SHELLWINGET() : window();
  const std::string file = fileChooser ? fileChooser(owner, caption) : FILEGET(owner, caption);
  if (file.empty()) return false;
  QTextCursor cursor = textCursor();
  cursor.insertText(QString::fromLatin1(memotext::FILEOPEN) + gui::toQt(file) +
                    QString::fromLatin1(memotext::FILECLOSE));
  setTextCursor(cursor);
  return true;
}

std::string MULTILINEEDITACTION::FILEGET(QWidget* owner, const std::string& caption) {
  QFileDialog dialog(owner, gui::toQt(caption.empty() ? std::string("SELECT FILE") : caption), QDir::homePath());
  // With Qt's own dialog the ReadOnly option takes effect, which bars renaming, deleting and
  // creating folders from within it.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::ReadOnly);
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  const QString path = dialog.selectedFiles().front();
  std::optional<std::string> bytes = gui::fromQt(path);
  if (!bytes) {
    // A path the note cannot hold is refused, never changed into another one.
    if (app::AppServices* app = app::services())
      app->ERR24("The file's path holds a character that cannot be stored: nothing was inserted", "CLICK");
    return {};
  }
  return *bytes;
}

// ---------------------------------------------------------------- events

void MULTILINEEDITACTION::contextMenuEvent(QContextMenuEvent* event) {
  if (QMenu* popup = menu_->popupMenu()) popup->exec(event->globalPos());
  // The base handler is not called, so QTextEdit's standard menu does not appear as well.
  event->accept();
}

void MULTILINEEDITACTION::mouseDoubleClickEvent(QMouseEvent* event) {
  // Without the base handler a double click does not select the word under it.
  event->accept();
  if (gui::ChildWindow* window = ownerWindow(this)) window->handleEvent("DOUBLECLICKACTION");
}

// The item id is dropped: the event name alone picks the method from the QIV_EVENTS table.
void MULTILINEEDITACTION::chosen(int, const QString& event) { dispatch(event.toStdString()); }
