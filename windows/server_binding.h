// The link between a data window (or data dialog) and the table server it shows, as a table
// observer: which controls show which field, the filling and reading of those controls with the
// values converted by field type at the 1252 boundary, the user's changes to the window's
// controls, and the server's notifications.
//
// A control shows a field when its layout names one in the field column, or when its name is
// "_FLD_" + a field name; a field the server does not have is no binding. Values convert by the
// field's type: C as text (shown without its trailing blanks, never longer than the field),
// N as its digits, D in the runtime's date format, L as a check box (or "T" / "F" in text),
// M as lines (CR LF in storage).
//
// A change is the user's only when Qt reports it outside the binding's own filling: the program
// never makes a change that counts as typed.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "platform/table/dbserver.h"

namespace data {
class KELSERVER;
}
namespace gui {
class Controls;
struct LayoutTable;
}  // namespace gui

class ServerBinding : public QObject, public xbase::TableObserver {
  Q_OBJECT
 public:
  // What kind of control the user changed: an edit's text, a list's or combo box's choice, a
  // button (check box, radio button, push button).
  enum class Change { Edit, List, Button };

  struct Field {
    int controlId = 0;
    std::string controlName;
    QPointer<QWidget> control;
    int position = 0;  // in the server's record, 1-based
    std::string name;
    char type = 'C';
    int length = 0;
    int decimals = 0;
    bool changed = false;  // changed by the user since the binding last filled it
  };

  explicit ServerBinding(QObject* parent = nullptr);
  ~ServerBinding() override;

  // Registers with the server for its notifications (nullptr: none); the previous server is
  // left. Bindings are made again when the server changes.
  void setServer(data::KELSERVER* server);
  data::KELSERVER* server() const { return server_; }

  // Watches every control of the form for the user's changes and binds those of the layout,
  // in its order, that show a field of the server.
  void attach(const gui::LayoutTable* layout, gui::Controls& controls);
  const std::vector<Field>& fields() const { return fields_; }
  const Field* fieldOf(const QWidget* control) const;

  // Fills every bound control from the server's current record; none counts as changed after.
  void read();
  // The first bound control (the changed ones, or with changedOnly false every one that takes
  // input) whose value cannot be stored in its field, with the reason; nothing when all can.
  std::optional<std::string> check(bool changedOnly) const;
  // Writes the bound controls the user changed (with all, every bound control that takes input)
  // into the current record; a text value loses its leading blanks first, in the control too. False when a value
  // could not be stored.
  bool write(bool all = false);

  bool changed(const QWidget* control) const;
  void setChanged(const QWidget* control, bool on);

  // The user changed a control of the form (bound or not).
  std::function<void(QWidget* control, Change kind)> onUserChange;
  // The server told something (xbase::Notification codes); after NotifyClose the binding has
  // no server any more.
  std::function<void(int code)> onNotify;

  void tableNotify(int code) override;

 private:
  void watch(QWidget* control);
  void userChanged(QWidget* control, Change kind);
  void bind(const gui::LayoutTable& layout, const gui::Controls& controls);
  void fill(const Field& field);
  // The value the control holds for its field; nothing, with the reason, when it cannot be held.
  std::optional<xbase::Value> valueOf(const Field& field, std::string* why) const;

  data::KELSERVER* server_ = nullptr;
  const gui::LayoutTable* layout_ = nullptr;
  gui::Controls* controls_ = nullptr;
  std::vector<Field> fields_;
  std::vector<QPointer<QWidget>> watched_;
  int filling_ = 0;
};
