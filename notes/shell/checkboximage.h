// Check boxes that show a note category as a picture instead of a text: CHECKBOXIMAGE, and one
// class per category that fixes its picture and tooltip. The note detail window sets a note's
// categories with them, the query view filters by them; both create the four in this order:
//
//   class              bit  picture   tooltip (only when the user's help tips were on)
//   CHECKBOXPERSON      1   PERSON    "PERSONAL: Quotes, Lectures, ..."
//   CHECKBOXBOOK        2   BOOK      "HARDCOPY: Books, Magazines, ..."
//   CHECKBOXINTERNET    4   INTERNET  "INTERNET: URLs, Web references, ..."
//   CHECKBOXOTHER       8   UNKNOWN   "OTHER: Video/Film, DVD, ..."
//
// A box measures 60 x 32 pixels whatever its layout says; the layout's caption ("Category1",
// "Cat1") is not shown. Whether a box is ticked is the plain check box's state. Layouts name the
// four classes in their class column; the widget factory knows them wherever the notes library
// is linked.
#pragma once

#include <QCheckBox>

class KELICON;

class CHECKBOXIMAGE : public QCheckBox {
  Q_OBJECT
 public:
  static constexpr int WIDTH = 60;
  static constexpr int HEIGHT = 32;

  // The caption is the layout's and is not shown.
  explicit CHECKBOXIMAGE(QWidget* owner, const QString& caption = QString());

  // The running application's USEHELPTIPS when the box was built.
  bool SHOWTIPS = false;

 protected:
  // The picture as the box's face and, with tips on, the tooltip.
  void IMAGESET(const KELICON& image, const char* tip);
};

class CHECKBOXPERSON : public CHECKBOXIMAGE {
  Q_OBJECT
 public:
  static constexpr const char* TIP = "PERSONAL: Quotes, Lectures, Diary, Field notes, Research results, ...";
  explicit CHECKBOXPERSON(QWidget* owner, const QString& caption = QString());
};

class CHECKBOXBOOK : public CHECKBOXIMAGE {
  Q_OBJECT
 public:
  static constexpr const char* TIP = "HARDCOPY: Books, Magazines, Newspapers, Mimeographs, ...";
  explicit CHECKBOXBOOK(QWidget* owner, const QString& caption = QString());
};

class CHECKBOXINTERNET : public CHECKBOXIMAGE {
  Q_OBJECT
 public:
  static constexpr const char* TIP = "INTERNET: URLs, Web references, Network resources, ...";
  explicit CHECKBOXINTERNET(QWidget* owner, const QString& caption = QString());
};

class CHECKBOXOTHER : public CHECKBOXIMAGE {
  Q_OBJECT
 public:
  static constexpr const char* TIP = "OTHER: Video/Film, DVD, Miscellaneous, all other Note Origins ...";
  explicit CHECKBOXOTHER(QWidget* owner, const QString& caption = QString());
};

namespace notes {
// Makes the four category boxes known to the widget factory; runs by itself before main
// wherever the notes library is linked; calling it again changes nothing.
void registerControls();
}  // namespace notes
