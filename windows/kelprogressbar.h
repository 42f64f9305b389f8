// KELPROGRESSBAR: a 0 to 100 bar driven by an item count. MAXVALUESET announces how many items
// a run will process; each processed item calls ADVANCE, and the bar moves one unit every
// Ceil(items / 100) calls, so the whole run fills it at most to the end.
#pragma once

#include <cstdint>

#include <QProgressBar>

class KELPROGRESSBAR : public QProgressBar {
  Q_OBJECT
 public:
  explicit KELPROGRESSBAR(QWidget* owner);

  uint32_t STEPCOUNT = 0;     // ADVANCE calls since the bar last moved
  uint32_t ITEMSPERSTEP = 0;  // ADVANCE calls per unit; 0 (every call moves) until MAXVALUESET
  uint32_t MAXVALUE = 0;      // the item count last announced

  virtual void MAXVALUESET(uint32_t items);
  // Counts one item; moves the bar one unit when enough items were counted.
  KELPROGRESSBAR& ADVANCE();
  // Empties the bar; the counters stay, so a run without a new MAXVALUESET continues the count.
  KELPROGRESSBAR& CLEAR();
};
