/*
 * Lays out two auto-repeating arrow buttons that share one clamped position. A click goes through
 * guarded into step, the one place that emits positionChanged; setRange and setPosition move the
 * position silently, so a caller that mirrors the value must read it back after them.
 */
#include "platform/gui/spinner.h"

#include <algorithm>

#include <QToolButton>

#include "platform/gui/fault_guard.h"

namespace gui {

namespace {

QToolButton* arrowButton(QWidget* parent, Qt::ArrowType arrow) {
  auto* button = new QToolButton(parent);
  button->setArrowType(arrow);
  button->setAutoRepeat(true);
  // The arrows are clicked, never tabbed to: the spinner takes no focus from its dialog.
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

}  // namespace

HorizontalSpinner::HorizontalSpinner(QWidget* parent) : QWidget(parent) {
  left_ = arrowButton(this, Qt::LeftArrow);
  right_ = arrowButton(this, Qt::RightArrow);
  connect(left_, &QToolButton::clicked, this, [this] { guarded("spinner", [&] { step(-1); }); });
  connect(right_, &QToolButton::clicked, this, [this] { guarded("spinner", [&] { step(1); }); });
}

void HorizontalSpinner::setRange(int low, int high) {
  // Ordering the limits first keeps std::clamp defined: setRange(10, 0) holds 0 to 10.
  low_ = std::min(low, high);
  high_ = std::max(low, high);
  position_ = std::clamp(position_, low_, high_);
}

void HorizontalSpinner::setPosition(int position) { position_ = std::clamp(position, low_, high_); }

void HorizontalSpinner::step(int direction) {
  const int next = std::clamp(position_ + (direction < 0 ? -1 : 1), low_, high_);
  if (next == position_) return;
  position_ = next;
  emit positionChanged(position_);
}

void HorizontalSpinner::resizeEvent(QResizeEvent*) {
  const int half = width() / 2;
  left_->setGeometry(0, 0, half, height());
  // The right arrow takes the odd pixel: a width of 41 splits into 20 and 21.
  right_->setGeometry(half, 0, width() - half, height());
}

}  // namespace gui
