/*
 * Keeps a window's controls in a map from id to name and widget, and reads or writes each
 * according to its widget class. The map holds QPointers, so a widget destroyed elsewhere reads as
 * null while its entry and name remain. Text going out passes through fromQt, and for multi-line
 * edits linesForStorage; text coming in is converted first and then placed by setShown. Names are
 * compared in lower case, from the lowest id up.
 */
#include "platform/gui/controls.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextOption>

#include "platform/gui/text_boundary.h"
#include "platform/runtime/text_basics.h"

namespace gui {

namespace {

// Multi-line edits show lines; the program keeps CR LF pairs.
QString linesForDisplay(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return text;
}

std::string linesForStorage(std::string bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 32);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Only a bare LF gains a CR: "a\nb" becomes "a\r\nb", while a pair already there is not
    // doubled. The test for i == 0 keeps the look back inside the string.
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) out += '\r';
    out += bytes[i];
  }
  return out;
}

}  // namespace

void Controls::add(int id, std::string name, QWidget* widget) {
  // Another id with the same name is dropped, so a name leads to the control added last. Nameless
  // controls are exempt, or each would push out the one before.
  if (!name.empty()) {
    const std::string key = text::lower(name);
    for (auto it = byId_.begin(); it != byId_.end();) {
      if (it->first != id && text::lower(it->second.name) == key) it = byId_.erase(it);
      else ++it;
    }
  }
  // Replacing an entry does not delete the old widget; only destroy does that.
  byId_[id] = Entry{std::move(name), widget};
}

void Controls::destroy(int id) {
  auto it = byId_.find(id);
  if (it == byId_.end()) return;
  // The QPointer is null if Qt has already deleted the widget with its parent, and then only the
  // entry goes.
  if (it->second.widget) delete it->second.widget.data();
  byId_.erase(it);
}

QWidget* Controls::widget(int id) const {
  auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : it->second.widget.data();
}

QWidget* Controls::widget(std::string_view name) const { return widget(idOf(name)); }

int Controls::idOf(std::string_view name) const {
  // An empty name finds the lowest id registered without one.
  const std::string key = text::lower(name);
  for (const auto& [id, entry] : byId_)
    if (text::lower(entry.name) == key) return id;
  return 0;
}

std::string Controls::nameOf(int id) const {
  auto it = byId_.find(id);
  return it == byId_.end() ? std::string() : it->second.name;
}

int Controls::idOf(const QWidget* w) const {
  if (!w) return 0;
  for (const auto& [id, entry] : byId_)
    if (entry.widget == w) return id;
  return 0;
}

std::vector<int> Controls::ids() const {
  std::vector<int> out;
  // Entries whose widget is gone are left out here, though nameOf still answers for them.
  for (const auto& [id, entry] : byId_)
    if (entry.widget) out.push_back(id);
  return out;
}

std::optional<std::string> Controls::text(int id, QString* refusal) const {
  QWidget* w = widget(id);
  if (!w) return std::nullopt;
  // A path edit answers its stored bytes without fromQt, so refusal is not filled in for it.
  if (auto* e = qobject_cast<QLineEdit*>(w)) return holdsPath(e) ? pathOf(e) : fromQt(e->text(), refusal);
  if (auto* e = qobject_cast<QTextEdit*>(w)) {
    auto bytes = fromQt(e->toPlainText(), refusal);
    if (bytes) return linesForStorage(std::move(*bytes));
    return std::nullopt;
  }
  if (auto* e = qobject_cast<QPlainTextEdit*>(w)) {
    auto bytes = fromQt(e->toPlainText(), refusal);
    if (bytes) return linesForStorage(std::move(*bytes));
    return std::nullopt;
  }
  if (auto* l = qobject_cast<QLabel*>(w)) return fromQt(l->text(), refusal);
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return fromQt(b->text(), refusal);
  if (auto* g = qobject_cast<QGroupBox*>(w)) return fromQt(g->title(), refusal);
  if (auto* c = qobject_cast<QComboBox*>(w)) return fromQt(c->currentText(), refusal);
  // A list with no current item is read as empty text.
  if (auto* l = qobject_cast<QListWidget*>(w))
    return fromQt(l->currentItem() ? l->currentItem()->text() : QString(), refusal);
  // Other widgets answer their window title. It can be read here but not set: setShown returns
  // false for them, and for lists too.
  return fromQt(w->windowTitle(), refusal);
}

bool Controls::setShown(int id, const QString& shown) {
  QWidget* w = widget(id);
  if (!w) return false;
  if (auto* e = qobject_cast<QLineEdit*>(w)) {
    e->setText(shown);
  } else if (auto* e = qobject_cast<QTextEdit*>(w)) {
    // The alignment is taken before the text is replaced and put back afterwards; changing a copy
    // of the current option keeps its other settings, such as wrapping.
    const Qt::Alignment align = e->document()->defaultTextOption().alignment();
    e->setPlainText(linesForDisplay(shown));
    e->document()->setDefaultTextOption([&] {
      QTextOption o = e->document()->defaultTextOption();
      o.setAlignment(align);
      return o;
    }());
  } else if (auto* e = qobject_cast<QPlainTextEdit*>(w)) {
    e->setPlainText(linesForDisplay(shown));
  } else if (auto* l = qobject_cast<QLabel*>(w)) {
    l->setText(shown);
  } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    b->setText(shown);
  } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
    g->setTitle(shown);
  } else if (auto* c = qobject_cast<QComboBox*>(w)) {
    // A combo box that is not editable can only select an item it has; text matching none leaves
    // the selection as it was, and the answer is still true.
    if (c->isEditable()) c->setEditText(shown);
    else c->setCurrentText(shown);
  } else {
    return false;
  }
  return true;
}

bool Controls::setText(int id, std::string_view bytes) {
  // An unknown id gives a null edit and falls through to setShown, which returns false.
  if (auto* edit = qobject_cast<QLineEdit*>(widget(id)); edit && holdsPath(edit)) {
    setPath(edit, bytes);
    return true;
  }
  return setShown(id, toQt(bytes));
}

bool Controls::setMessageText(int id, std::string_view bytes) { return setShown(id, messageToQt(bytes)); }

bool Controls::checked(int id) const {
  auto* b = qobject_cast<QAbstractButton*>(widget(id));
  if (b) return b->isChecked();
  auto* g = qobject_cast<QGroupBox*>(widget(id));
  // A group box that is not checkable counts as unchecked, as does an unknown id.
  return g && g->isChecked();
}

void Controls::setChecked(int id, bool on) {
  if (auto* b = qobject_cast<QAbstractButton*>(widget(id))) b->setChecked(on);
}

bool Controls::enabled(int id) const {
  QWidget* w = widget(id);
  // Qt also counts the parents: a control in a disabled window is reported as disabled even after
  // setEnabled(id, true).
  return w && w->isEnabled();
}

void Controls::setEnabled(int id, bool on) {
  if (QWidget* w = widget(id)) w->setEnabled(on);
}

void Controls::setVisible(int id, bool on) {
  // In a window not shown yet, a control set visible appears when the window does.
  if (QWidget* w = widget(id)) w->setVisible(on);
}

}  // namespace gui
