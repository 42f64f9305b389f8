// The controls of one window or dialog, addressed by id (and by name). Text goes in and out
// as the program's 1252 bytes; the conversion happens here.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QPointer>
#include <QWidget>

namespace gui {

struct ControlSpec;

class Controls {
 public:
  // Registers a control; an id or name used twice is replaced.
  void add(int id, std::string name, QWidget* widget);
  // Destroys the control and forgets it.
  void destroy(int id);

  QWidget* widget(int id) const;                 // nullptr when unknown or already destroyed
  QWidget* widget(std::string_view name) const;  // case-insensitive
  template <class W>
  W* get(int id) const {
    return dynamic_cast<W*>(widget(id));
  }
  template <class W>
  W* get(std::string_view name) const {
    return dynamic_cast<W*>(widget(name));
  }

  int idOf(std::string_view name) const;  // 0 when unknown
  std::string nameOf(int id) const;       // "" when unknown
  int idOf(const QWidget* widget) const;  // 0 when unknown
  std::vector<int> ids() const;           // ascending

  // The control's text as 1252 bytes: an edit's contents, a button's or label's caption, a
  // combo box's current text, a group box's title. Nothing when it holds a character 1252
  // cannot store (refusal says which) or the id is unknown. A line edit that holds a path
  // (gui::holdPath) answers the path's own bytes.
  std::optional<std::string> text(int id, QString* refusal = nullptr) const;
  // Sets that text from 1252 bytes (a path edit's from a path's); false when the id is unknown
  // or the control has no text.
  bool setText(int id, std::string_view bytes);
  // Sets it from a message: 1252 text with paths in it (gui::messageToQt).
  bool setMessageText(int id, std::string_view bytes);

  bool checked(int id) const;  // check boxes and radio buttons
  void setChecked(int id, bool on);
  bool enabled(int id) const;
  void setEnabled(int id, bool on);
  void setVisible(int id, bool on);

 private:
  bool setShown(int id, const QString& shown);
  struct Entry {
    std::string name;
    QPointer<QWidget> widget;
  };
  std::map<int, Entry> byId_;
};

}  // namespace gui
