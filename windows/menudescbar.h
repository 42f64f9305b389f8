// A one-line bar at the top of a window repeating the window's menu titles in a small font,
// each under its menu item, with an optional coloured line above it. The bar follows its
// owner's width.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QColor>
#include <QLabel>

class MENUDESCBAR : public QLabel {
  Q_OBJECT
 public:
  // The bar stands at origin (top-left, pixels) of owner with the height of its font + 1 and
  // the owner's width; text is 1252 bytes.
  MENUDESCBAR(QWidget* owner, int id, QPoint origin, const std::string& text = {});

  // On: the caption becomes the titles, each ending at the right edge of a slot as wide as its
  // item (as far as whole blanks allow). Off: empty caption, plain background, no line.
  virtual void CAPTIONCALC(bool on, const std::vector<std::pair<std::string, int>>& items);
  // With the titles on, the line above the bar takes that colour; otherwise nothing.
  virtual void UNDERLINE(const QColor& colour);

  // The caption as the bar shows it: without the titles that would not fit whole in its width,
  // so that a narrow window shows fewer titles rather than half a word.
  QString shownText() const;

  bool CAPTIONSON = false;
  std::optional<QColor> LINECOLOR;
  int controlId() const { return id_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int id_ = 0;
};
