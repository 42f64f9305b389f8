// The platform's up-down control laid on its side: two arrow buttons that step a position within
// a range. The position starts at 0 (or the nearest limit when 0 is outside the range); a click
// that would pass a limit changes nothing and tells nothing.
#pragma once

#include <QWidget>

class QToolButton;

namespace gui {

class HorizontalSpinner : public QWidget {
  Q_OBJECT
 public:
  explicit HorizontalSpinner(QWidget* parent = nullptr);

  // The range, limits included (low <= high); the position is kept inside it.
  void setRange(int low, int high);
  int low() const { return low_; }
  int high() const { return high_; }

  int position() const { return position_; }
  // The program's own move: clamped into the range, tells nothing.
  void setPosition(int position);

  // A user's click on the left (-1) or right (+1) arrow.
  void step(int direction);

  QToolButton* leftArrow() const { return left_; }
  QToolButton* rightArrow() const { return right_; }

 signals:
  // A user's step moved the position there.
  void positionChanged(int position);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QToolButton* left_ = nullptr;
  QToolButton* right_ = nullptr;
  int low_ = 0;
  int high_ = 100;
  int position_ = 0;
};

}  // namespace gui
