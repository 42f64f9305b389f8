// SIZEORIGIN: where a new child window goes inside the shell's canvas. Windows of the
// cascading types follow one another 20 pixels right and 20 pixels down; the other rules
// centre a window, pin it to an edge, or honour a preferred x.
//
// Coordinates: pixels, x from the canvas's left edge, y upwards from its bottom edge; an
// origin is the window's bottom-left corner, so a window of height h at y = canvas height - h
// touches the top. A window larger than the canvas gets a negative offset and overhangs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QPoint>
#include <QSize>

class PARAMSWINDOW;

class SIZEORIGIN {
 public:
  static constexpr int STEP = 20;

  // INIT: one row per cascading type; the canvas starts at 101 x 101.
  explicit SIZEORIGIN(const std::vector<std::string>& types);
  virtual ~SIZEORIGIN() = default;

  // A new canvas: the next cascading window starts again at (0, 0).
  virtual void CANVASAREASET(QSize canvas);
  // The next cascade origin for the type. A type that was not registered at construction is
  // a runtime error (runtime::RuntimeError), which the window master's recovery handles.
  virtual QPoint AUTOORIGIN(const std::string& type, QSize size);
  // The origin by the record's rules: ORIGIN when set, else by ORIGINTYPE
  // (0/2 centred or ORIGINX, 1 cascade, 3 right edge centred, 4 top-left at x 1,
  //  5 top with ORIGINX or centred, 6 top right).
  virtual QPoint ORIGINSET(QSize size, const PARAMSWINDOW& params);
  // {row (1-based), last origin} of the type (exact match); nothing when not registered.
  virtual std::optional<std::pair<uint16_t, std::optional<QPoint>>> ORIGINOLDGET(const std::string& type) const;
  // Stores the origin as the row's last origin.
  virtual void ORIGINNEWPUT(uint16_t row, QPoint origin);

  QSize canvas() const { return canvas_; }
  bool cascadeStarted() const { return started_; }

 private:
  struct TypeRow {
    std::string type;
    std::optional<QPoint> last;
  };
  std::vector<TypeRow> rows_;
  QSize canvas_{101, 101};
  bool started_ = false;
};
