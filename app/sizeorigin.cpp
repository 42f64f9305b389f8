/*
 * Works out the bottom-left origin of a new window from the canvas, the window's size and its
 * placement rule. Cascading types keep their last origin in a row, which AUTOORIGIN reads, steps
 * on from and stores again.
 */
#include "app/sizeorigin.h"

#include <algorithm>

#include "app/paramswindow.h"
#include "platform/runtime/runtime_error.h"

SIZEORIGIN::SIZEORIGIN(const std::vector<std::string>& types) {
  rows_.reserve(types.size());
  for (const std::string& type : types) rows_.push_back({type, std::nullopt});
}

void SIZEORIGIN::CANVASAREASET(QSize canvas) {
  canvas_ = canvas;
  // The rows keep their last origins; only the next cascaded window, of whichever type, returns to
  // the corner.
  started_ = false;
}

std::optional<std::pair<uint16_t, std::optional<QPoint>>> SIZEORIGIN::ORIGINOLDGET(const std::string& type) const {
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].type == type) return std::make_pair(static_cast<uint16_t>(i + 1), rows_[i].last);
  return std::nullopt;
}

void SIZEORIGIN::ORIGINNEWPUT(uint16_t row, QPoint origin) {
  if (row >= 1 && row <= rows_.size()) rows_[row - 1].last = origin;
}

QPoint SIZEORIGIN::AUTOORIGIN(const std::string& type, QSize size) {
  const auto old = ORIGINOLDGET(type);
  if (!old)
    throw runtime::RuntimeError(runtime::GenCode::Bound, "window type \"" + type + "\" does not cascade")
        .setOperation("AUTOORIGIN");
  QPoint origin(0, 0);
  // The started flag is shared by all types while the last origin is kept per type; a type
  // with no last origin yet starts at the corner like the first window after a new canvas.
  if (!started_ || !old->second) {
    started_ = true;
  } else {
    origin = *old->second;
    origin.rx() += STEP;
    origin.ry() -= STEP;
    if (origin.x() + size.width() > canvas_.width()) origin.setX(STEP);
    // Stepping down from y 0 wraps to the top: on an 800 x 600 canvas, 300 x 200 windows go to (0,
    // 0), (20, 380), (40, 360).
    if (origin.y() < 0) origin.setY(canvas_.height() - size.height() - STEP);
  }
  ORIGINNEWPUT(old->first, origin);
  return origin;
}

QPoint SIZEORIGIN::ORIGINSET(QSize size, const PARAMSWINDOW& params) {
  if (params.ORIGIN) return *params.ORIGIN;
  const int type = params.ORIGINTYPE;
  if (type == 1) return AUTOORIGIN(params.PTRID, size);
  int y = canvas_.height() - size.height();
  if (type == 4) return QPoint(1, y);
  // Negative room is not halved, so a window that is too tall keeps its top at the canvas top.
  if (y > 0 && type != 5 && type != 6) y /= 2;
  int x = canvas_.width() - size.width();
  if (type == 3 || type == 6) return QPoint(x, y);
  // With 500 pixels free, ORIGINX 600 is cut to 500.
  if (params.ORIGINX > 0) return QPoint(std::min<int>(x, params.ORIGINX), y);
  if (x > 0) x /= 2;
  return QPoint(x, y);
}
