/*
 * Ties form controls to the fields of a server's current record. setServer and attach may come in
 * either order, as each rebuilds fields_ from what is known so far. read fills the controls and
 * clears the changed flags, userChanged sets them, and check and write both convert control
 * contents through valueOf. The counter filling_ is raised around the binding's own filling, so
 * that signals it causes do not count as the user's.
 */
#include "windows/server_binding.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>

#include "platform/runtime/text_basics.h"
#include "data/kelserver.h"
#include "platform/gui/controls.h"
#include "platform/gui/layout_table.h"
#include "platform/runtime/runtime_settings.h"

namespace {

constexpr const char* kFieldPrefix = "_FLD_";

bool startsWithPrefix(const std::string& name) {
  // A bare prefix names no field: "_FLD_" has 5 characters and is refused, "_FLD_A" passes.
  if (name.size() <= 5) return false;
  for (std::size_t i = 0; i < 5; ++i)
    if (text::upper(name[i]) != kFieldPrefix[i]) return false;
  return true;
}

// A control the user can change: labels and read-only edits only show their field.
bool takesInput(const QWidget* control) {
  if (!control || qobject_cast<const QLabel*>(control)) return false;
  if (const auto* edit = qobject_cast<const QLineEdit*>(control)) return !edit->isReadOnly();
  if (const auto* edit = qobject_cast<const QTextEdit*>(control)) return !edit->isReadOnly();
  if (const auto* edit = qobject_cast<const QPlainTextEdit*>(control)) return !edit->isReadOnly();
  return true;
}

bool isCheckable(const QWidget* control) {
  const auto* button = qobject_cast<const QAbstractButton*>(control);
  return button && button->isCheckable();
}

// The digits a number takes in a field of the given decimals.
std::string numberDigits(double value, int decimals) {
  char buf[64];
  // snprintf cuts the text at 63 characters, so a huge number still comes out too long for a field
  // shorter than that.
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  return buf;
}

}  // namespace

ServerBinding::ServerBinding(QObject* parent) : QObject(parent) {}

ServerBinding::~ServerBinding() {
  if (server_) server_->UNREGISTERCLIENT(this);
}

void ServerBinding::setServer(data::KELSERVER* server) {
  // Setting the same server again keeps the bindings and their changed flags.
  if (server_ == server) return;
  if (server_) server_->UNREGISTERCLIENT(this);
  server_ = server;
  if (server_) server_->REGISTERCLIENT(this);
  // Positions and lengths come from the old server's structure, so its bindings cannot be kept.
  fields_.clear();
  if (layout_ && controls_) bind(*layout_, *controls_);
}

void ServerBinding::attach(const gui::LayoutTable* layout, gui::Controls& controls) {
  layout_ = layout;
  controls_ = &controls;
  for (int id : controls.ids()) watch(controls.widget(id));
  fields_.clear();
  if (layout_) bind(*layout_, controls);
}

void ServerBinding::bind(const gui::LayoutTable& layout, const gui::Controls& controls) {
  if (!server_ || !server_->USED()) return;
  const std::vector<xbase::FieldDef> structure = server_->DBSTRUCT();
  for (const gui::ControlSpec& spec : layout.controls) {
    std::string name = spec.field;
    // The field column wins; the control's name counts only when that column is empty, so
    // "_FLD_CITY" then gives CITY.
    if (name.empty() && startsWithPrefix(spec.name)) name = spec.name.substr(5);
    if (name.empty()) continue;
    const int position = server_->FIELDPOS(text::upper(name));
    QWidget* control = controls.widget(spec.id);
    // Position 0 must stop here, because the next line subtracts 1 to index the structure.
    if (position == 0 || !control) continue;
    const xbase::FieldDef& def = structure[static_cast<std::size_t>(position - 1)];
    Field field;
    field.controlId = spec.id;
    field.controlName = spec.name;
    field.control = control;
    field.position = position;
    field.name = def.name;
    field.type = def.type;
    field.length = def.length;
    field.decimals = def.decimals;
    // A text field takes no more characters than it can store.
    if (def.type == 'C') {
      // Qt limits characters and the field limits bytes; in 1252 the two agree, at one byte each.
      // A combo box has a line edit only when it is editable.
      if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->setMaxLength(def.length);
      else if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->lineEdit())
        combo->lineEdit()->setMaxLength(def.length);
    }
    fields_.push_back(std::move(field));
  }
}

namespace {

// Whether a document's change came from the user. Qt reports a program's setPlainText or
// setHtml while the document still counts as modified, but with its undo stack switched off for
// the fill; the user's typing, pasting and dropping always go through the undo stack.
bool typedInto(const QTextDocument* document) { return document->isModified() && document->isUndoRedoEnabled(); }

}  // namespace

void ServerBinding::watch(QWidget* control) {
  if (!control) return;
  // attach may run again on the same form, and a second connection would report each change twice.
  // A destroyed control reads as null here, so a new one at the same address is still watched.
  for (const auto& known : watched_)
    if (known == control) return;
  watched_.emplace_back(control);
  // Signals the user alone raises where Qt has them; elsewhere the binding's own filling is
  // left out, and so is a document the program filled (it is not modified).
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    connect(edit, &QLineEdit::textEdited, this, [this, edit] { userChanged(edit, Change::Edit); });
  } else if (auto* edit = qobject_cast<QTextEdit*>(control)) {
    connect(edit, &QTextEdit::textChanged, this, [this, edit] {
      if (typedInto(edit->document())) userChanged(edit, Change::Edit);
    });
  } else if (auto* edit = qobject_cast<QPlainTextEdit*>(control)) {
    connect(edit, &QPlainTextEdit::textChanged, this, [this, edit] {
      if (typedInto(edit->document())) userChanged(edit, Change::Edit);
    });
  } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
    // Qt also raises activated when the user picks the entry already shown, so that counts as a
    // change too.
    connect(combo, &QComboBox::activated, this, [this, combo] { userChanged(combo, Change::List); });
    if (QLineEdit* line = combo->lineEdit())
      connect(line, &QLineEdit::textEdited, this, [this, combo] { userChanged(combo, Change::Edit); });
  } else if (auto* list = qobject_cast<QListWidget*>(control)) {
    // Qt raises this signal for program changes as well; filling_ keeps the binding's own fills
    // out.
    connect(list, &QListWidget::itemSelectionChanged, this, [this, list] { userChanged(list, Change::List); });
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    connect(button, &QAbstractButton::clicked, this, [this, button] { userChanged(button, Change::Button); });
  } else if (auto* group = qobject_cast<QGroupBox*>(control); group && group->isCheckable()) {
    connect(group, &QGroupBox::clicked, this, [this, group] { userChanged(group, Change::Button); });
  }
}

void ServerBinding::userChanged(QWidget* control, Change kind) {
  if (filling_ > 0) return;
  // The loop does not stop at the first match, as two layout entries may share a control. Flags
  // are set before the callback, so a handler that asks changed() already sees the change.
  for (Field& field : fields_)
    if (field.control == control) field.changed = true;
  if (onUserChange) onUserChange(control, kind);
}

// The pointer leads into fields_ and is good only until setServer, attach or a close notification
// rebuilds or clears that list.
const ServerBinding::Field* ServerBinding::fieldOf(const QWidget* control) const {
  for (const Field& field : fields_)
    if (field.control == control) return &field;
  return nullptr;
}

bool ServerBinding::changed(const QWidget* control) const {
  const Field* field = fieldOf(control);
  return field && field->changed;
}

void ServerBinding::setChanged(const QWidget* control, bool on) {
  for (Field& field : fields_)
    if (field.control == control) field.changed = on;
}

void ServerBinding::read() {
  if (!server_ || !server_->USED()) return;
  ++filling_;
  for (Field& field : fields_) {
    fill(field);
    field.changed = false;
  }
  --filling_;
}

void ServerBinding::fill(const Field& field) {
  QWidget* control = field.control;
  if (!control || !controls_) return;
  std::string shown = server_->fieldText(field.position);
  if (isCheckable(control)) {
    bool on = false;
    // A numeric field ticks the box for anything but zero: "2.5" ticks it, "0.00" does not.
    if (field.type == 'L') on = shown == "T";
    else if (field.type == 'N') on = std::strtod(shown.c_str(), nullptr) != 0;
    else on = !text::trim(shown).empty();
    static_cast<QAbstractButton*>(control)->setChecked(on);
    return;
  }
  // Padding left in place would fill an edit up to its maximum length and leave no room to type.
  if (field.type == 'C') shown = text::trimRight(shown);
  controls_->setText(field.controlId, shown);
}

// Converts without storing anything. check passes why to get the reason, write passes null and
// learns only that the value was refused.
std::optional<xbase::Value> ServerBinding::valueOf(const Field& field, std::string* why) const {
  QWidget* control = field.control;
  if (!control || !controls_) {
    if (why) *why = field.name + " is shown by no control";
    return std::nullopt;
  }
  if (isCheckable(control)) {
    const bool on = static_cast<QAbstractButton*>(control)->isChecked();
    // A box keeps only on or off: a numeric field holding 5 shows as ticked, and writing it back
    // stores 1.
    switch (field.type) {
      case 'L': return xbase::Value(on);
      case 'N':
      case 'F': return xbase::Value(on ? 1.0 : 0.0);
      default: return xbase::Value(std::string(on ? "X" : " "));
    }
  }
  QString refusal;
  const std::optional<std::string> bytes = controls_->text(field.controlId, &refusal);
  if (!bytes) {
    if (why) *why = field.name + " holds a character that the Windows-1252 character set cannot store";
    return std::nullopt;
  }
  const std::string typed = text::trim(*bytes);
  switch (field.type) {
    case 'C':
      // The untrimmed bytes are counted, so trailing blanks take up room too.
      if (static_cast<int>(bytes->size()) > field.length) {
        if (why) *why = field.name + " holds at most " + std::to_string(field.length) + " characters";
        return std::nullopt;
      }
      return xbase::Value(*bytes);
    case 'M': return xbase::Value(*bytes);
    case 'N':
    case 'F': {
      // An emptied numeric edit stores zero and is no error.
      if (typed.empty()) return xbase::Value(0.0);
      char* end = nullptr;
      const double number = std::strtod(typed.c_str(), &end);
      // The whole text must be used up, which refuses "12x"; the finite test refuses "inf" and
      // "nan", which strtod accepts.
      if (end != typed.c_str() + typed.size() || !std::isfinite(number)) {
        if (why) *why = field.name + " needs a number: \"" + typed + "\"";
        return std::nullopt;
      }
      // Room is measured on the number as the field's decimals print it, not as typed. With length
      // 5 and 2 decimals, 99.5 becomes "99.50" and fits, while 100 becomes "100.00" and is
      // refused.
      if (static_cast<int>(numberDigits(number, field.decimals).size()) > field.length) {
        if (why) *why = field.name + " has room for " + std::to_string(field.length) + " characters: \"" + typed + "\"";
        return std::nullopt;
      }
      return xbase::Value(number);
    }
    case 'D': {
      int year = 0, month = 0, day = 0;
      if (!runtime::parseDateText(typed, year, month, day)) {
        if (why) *why = field.name + " needs a date as " + runtime::dateFormat() + ": \"" + typed + "\"";
        return std::nullopt;
      }
      return xbase::Value(year == 0 ? xbase::Date() : xbase::Date::fromYmd(year, month, day));
    }
    // Any other text, an empty one included, stores false without a refusal.
    case 'L': return xbase::Value(typed == "T" || typed == "t" || typed == "Y" || typed == "y" || typed == ".T.");
    default: return xbase::Value(*bytes);
  }
}

std::optional<std::string> ServerBinding::check(bool changedOnly) const {
  for (const Field& field : fields_) {
    // A field flagged as changed is tested even if its control takes no input now.
    if (!field.changed && (changedOnly || !takesInput(field.control))) continue;
    std::string why;
    if (!valueOf(field, &why)) return why;
  }
  return std::nullopt;
}

// One failure does not stop the rest: values already put stay in the record, and the failed field
// keeps its changed flag, so a later write tries it again. With nothing to write the result is
// true.
bool ServerBinding::write(bool all) {
  if (!server_ || !server_->USED()) return false;
  bool ok = true;
  for (Field& field : fields_) {
    if (!field.changed && (!all || !takesInput(field.control))) continue;
    // Trimming comes before valueOf, which reads the control again, so the length test sees the
    // shortened text: " ABC" fits a field of 3.
    if ((field.type == 'C' || field.type == 'M') && !isCheckable(field.control)) {
      const std::optional<std::string> bytes = controls_->text(field.controlId);
      if (bytes && !bytes->empty() && bytes->front() == ' ') {
        ++filling_;
        controls_->setText(field.controlId, text::trimLeft(*bytes));
        --filling_;
      }
    }
    const std::optional<xbase::Value> value = valueOf(field, nullptr);
    if (!value || !server_->FIELDPUT(field.position, *value)) {
      ok = false;
      continue;
    }
    field.changed = false;
  }
  return ok;
}

void ServerBinding::tableNotify(int code) {
  if (code == xbase::NotifyClose) {
    // The table goes away with its observers: nothing to leave later.
    server_ = nullptr;
    fields_.clear();
  }
  // Called last, so that on a close the handler already finds server() null and fields() empty.
  if (onNotify) onNotify(code);
}
