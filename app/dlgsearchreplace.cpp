#include "app/dlgsearchreplace.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLineEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include "app/dialog_app.h"
#include "app/kelcreator.h"
#include "app/window_names.h"
#include "app/window_registry.h"
#include "platform/gui/menu.h"

_DLGSEARCHREPLACE::_DLGSEARCHREPLACE(QWidget* owner) : KELDIALOGWINDOW(owner, LAYOUT, false) {
  bindControls(controls());
}

void DLGSEARCHREPLACE::openFor(QPointer<DLGSEARCHREPLACE>& slot, QWidget* owner, QTextEdit* edit,
                               SearchReplaceOwner& hooks, const std::string& title) {
  if (slot) {
    slot->raise();
    slot->activateWindow();
    return;
  }
  // The dialog greys its owner's search item itself.
  slot = new DLGSEARCHREPLACE(owner, edit, hooks);
  slot->setCaption(slot->caption() + " Options for \"" + title + "\"");
  slot->show();
  slot->activateWindow();
}

bool DLGSEARCHREPLACE::closeLater(QPointer<DLGSEARCHREPLACE>& slot) {
  if (!slot) return false;
  QPointer<DLGSEARCHREPLACE> dialog = slot;
  slot = nullptr;
  dialog->hide();
  dialog->deleteLater();
  return true;
}

DLGSEARCHREPLACE::DLGSEARCHREPLACE(QWidget* owner, QTextEdit* edit, SearchReplaceOwner& hooks)
    : _DLGSEARCHREPLACE(owner), edit_(edit), hooks_(hooks) {
  if (gui::Menu* menu = hooks_.searchMenu()) menu->setEnabled(hooks_.searchItem(), false);
  const QTextCursor selection = edit_->textCursor();
  // A selection over a line break keeps its first line: the edit takes one line only.
  _SLE_SEARCH->setText(selection.selectedText().section(QChar::ParagraphSeparator, 0, 0));
  NEXTSTART = static_cast<std::size_t>(selection.selectionStart());
  connect(_SLE_SEARCH, &QLineEdit::textChanged, this, [this] { SETUPNEEDED = true; });
  for (QCheckBox* box : {_CK_CASESENSITIVE, _CK_WHOLEWORDS})
    connect(box, &QCheckBox::toggled, this, [this] { SETUPNEEDED = true; });
  TEXTUPPERREFRESH();
  // The keys start in "Search for", over the words taken from the note (typing replaces them):
  // on the Find button, a word typed at once went nowhere. Tab goes on to "Replace with", the
  // options, then the buttons.
  QWidget* order[] = {_SLE_SEARCH,
                      _SLE_REPLACE,
                      _CK_CASESENSITIVE,
                      _CK_WHOLEWORDS,
                      _DLGSEARCHREPLACE::_PB_FIND,
                      _DLGSEARCHREPLACE::_PB_REPLACE,
                      _DLGSEARCHREPLACE::_PB_NEXT,
                      _DLGSEARCHREPLACE::_PB_REPLACEALL,
                      _DLGSEARCHREPLACE::_PB_DONE};
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
  _SLE_SEARCH->selectAll();
  _SLE_SEARCH->setFocus(Qt::OtherFocusReason);
}

void DLGSEARCHREPLACE::TEXTUPPERREFRESH() {
  // The raw text keeps every character as the edit holds it (a no-break space stays one), one
  // unit per cursor position.
  finder_.setText(edit_->document()->toRawText().toStdU16String());
}

bool DLGSEARCHREPLACE::FINDSETUP() {
  if (!SETUPNEEDED) return finder_.searchLength() > 0;
  SETUPNEEDED = false;
  FOUNDFLAG = false;
  return finder_.prepare(_SLE_SEARCH->text().toStdU16String(),
                         {_CK_CASESENSITIVE->isChecked(), _CK_WHOLEWORDS->isChecked()});
}

void DLGSEARCHREPLACE::SELECTIONFOCUS(std::size_t from, std::size_t to) {
  edit_->setFocus(Qt::OtherFocusReason);
  QTextCursor cursor(edit_->document());
  cursor.setPosition(static_cast<int>(from - 1));
  cursor.setPosition(static_cast<int>(to - 1), QTextCursor::KeepAnchor);
  edit_->setTextCursor(cursor);
}

void DLGSEARCHREPLACE::FIND() {
  // What the user typed in the edit since the last search counts, whatever the case option.
  TEXTUPPERREFRESH();
  if (!FINDSETUP()) return;
  const std::size_t p = finder_.find(NEXTSTART);
  FOUNDFLAG = p > 0;
  if (!FOUNDFLAG) {
    APP->PLAYSOUND("CLICK");
    return;
  }
  FOUNDPOS = p;
  NEXTSTART = p - 1 + finder_.searchLength();
  SELECTIONFOCUS(p, p + finder_.searchLength());
}

bool DLGSEARCHREPLACE::editAllowed() {
  if (hooks_.searchActionState() != KELCREATOR::VIEWING) return true;
  return hooks_.searchEditBegin() && hooks_.searchActionState() != KELCREATOR::VIEWING;
}

std::u16string DLGSEARCHREPLACE::replacement() const { return _SLE_REPLACE->text().toStdU16String(); }

void DLGSEARCHREPLACE::REPLACE() {
  if (!FOUNDFLAG) return;
  if (!editAllowed()) return;
  const std::u16string with = replacement();
  QTextCursor cursor(edit_->document());
  cursor.setPosition(static_cast<int>(FOUNDPOS - 1));
  cursor.setPosition(static_cast<int>(FOUNDPOS - 1 + finder_.searchLength()), QTextCursor::KeepAnchor);
  cursor.insertText(QString::fromStdU16String(with));
  TEXTUPPERREFRESH();
  NEXTSTART = FOUNDPOS - 1 + with.size();
  SELECTIONFOCUS(NEXTSTART + 1, NEXTSTART + 1);
  hooks_.searchEditChanged();
}

void DLGSEARCHREPLACE::_PB_REPLACE() {
  FIND();
  REPLACE();
}

void DLGSEARCHREPLACE::_PB_REPLACEALL() {
  // The hits present now, each replaced once: a replacement that holds the search text is never
  // searched again, so the pass always ends.
  TEXTUPPERREFRESH();
  if (!FINDSETUP()) return;
  const std::vector<std::size_t> hits = finder_.allHits();
  FOUNDFLAG = false;
  if (hits.empty()) {
    APP->PLAYSOUND("CLICK");
    return;
  }
  if (!editAllowed()) return;
  const std::size_t length = finder_.searchLength();
  const std::u16string with = replacement();
  const QString text = QString::fromStdU16String(with);
  QTextCursor cursor(edit_->document());
  cursor.beginEditBlock();  // one change of the edit, laid out once
  for (auto hit = hits.rbegin(); hit != hits.rend(); ++hit) {
    cursor.setPosition(static_cast<int>(*hit - 1));
    cursor.setPosition(static_cast<int>(*hit - 1 + length), QTextCursor::KeepAnchor);
    cursor.insertText(text);
  }
  cursor.endEditBlock();
  TEXTUPPERREFRESH();
  // The caret after the last replacement in the text.
  FOUNDPOS = hits.back() + (hits.size() - 1) * with.size() - (hits.size() - 1) * length;
  NEXTSTART = FOUNDPOS - 1 + with.size();
  SELECTIONFOCUS(NEXTSTART + 1, NEXTSTART + 1);
  hooks_.searchEditChanged();
}

void DLGSEARCHREPLACE::closeThroughOwner() {
  if (closing_) return;
  closing_ = true;
  hooks_.RECORDSEARCHCLOSE();
}

// Escape closes as "&Done" does: through the owner.
void DLGSEARCHREPLACE::reject() { closeThroughOwner(); }

void DLGSEARCHREPLACE::closeEvent(QCloseEvent* event) {
  closeThroughOwner();
  event->accept();
}

namespace {
const WindowRegistrar registeredDLGSEARCHREPLACE(WindowClassInfo::of<DLGSEARCHREPLACE>(windownames::DLGSEARCHREPLACE,
                                                                                       WindowKind::Dialog)
                                                     .shows(layouts::_dlgSearchReplace::LAYOUT));
}  // namespace
