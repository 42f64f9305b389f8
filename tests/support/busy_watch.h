// Whether the busy pointer stood over the program while events reached a kind of widget: what
// a user sees while the work they asked for runs, which no event of its own shows.
#pragma once

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>

template <class Watched>
class BusyWatch : public QObject {
 public:
  BusyWatch() { qApp->installEventFilter(this); }
  ~BusyWatch() override { qApp->removeEventFilter(this); }
  BusyWatch(const BusyWatch&) = delete;
  BusyWatch& operator=(const BusyWatch&) = delete;

  bool seen = false;

 protected:
  bool eventFilter(QObject* target, QEvent*) override {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    if (!seen && cursor && cursor->shape() == Qt::BusyCursor && dynamic_cast<Watched*>(target)) seen = true;
    return false;
  }
};
