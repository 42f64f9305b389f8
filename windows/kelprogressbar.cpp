/*
 * Turns a count of processed items into steps of a 0 to 100 bar.
 */
#include "windows/kelprogressbar.h"

KELPROGRESSBAR::KELPROGRESSBAR(QWidget* owner) : QProgressBar(owner) {
  setRange(0, 100);
  setValue(0);
  setTextVisible(false);
}

void KELPROGRESSBAR::MAXVALUESET(uint32_t items) {
  MAXVALUE = items;
  const auto units = static_cast<uint64_t>(maximum());
  // Rounds up, in 64 bits: 250 items give (250 + 99) / 100 = 3 calls per unit, so that run ends at
  // 83.
  ITEMSPERSTEP = static_cast<uint32_t>(units == 0 ? items : (items + units - 1) / units);
}

KELPROGRESSBAR& KELPROGRESSBAR::ADVANCE() {
  if (++STEPCOUNT >= ITEMSPERSTEP) {
    STEPCOUNT = 0;
    // The bar stops at its end, as a full bar does.
    if (value() < maximum()) setValue(value() + 1);
  }
  return *this;
}

KELPROGRESSBAR& KELPROGRESSBAR::CLEAR() {
  setValue(0);
  return *this;
}
