#include "tests/support/modal_driver.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include "platform/gui/progress_dialog.h"

namespace {

std::string plain(const QString& caption) {
  QString text = caption;
  text.remove(QLatin1Char('&'));
  return text.toStdString();
}

std::vector<QAbstractButton*> shownButtons(QWidget* box) {
  std::vector<QAbstractButton*> buttons;
  for (QAbstractButton* button : box->findChildren<QAbstractButton*>())
    if (button->isVisibleTo(box) && !button->text().isEmpty()) buttons.push_back(button);
  return buttons;
}

SeenBox describe(QWidget* box) {
  SeenBox shown;
  shown.caption = box->windowTitle().toStdString();
  if (auto* message = qobject_cast<QMessageBox*>(box)) {
    shown.text = message->text().toStdString();
  } else {
    for (QTextEdit* edit : box->findChildren<QTextEdit*>())
      if (edit->isVisibleTo(box) && !edit->toPlainText().isEmpty()) {
        shown.text = edit->toPlainText().toStdString();
        break;
      }
  }
  shown.text.erase(0, std::min(shown.text.size(), shown.text.find_first_not_of('\n')));
  for (QAbstractButton* button : shownButtons(box)) shown.buttons.push_back(button->text().toStdString());
  return shown;
}

// The boxes scheduled actions took: no driver answers them.
std::vector<QPointer<QWidget>>& takenByActions() {
  static std::vector<QPointer<QWidget>> taken;
  return taken;
}

bool taken(QWidget* box) {
  auto& list = takenByActions();
  list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
  return std::find(list.begin(), list.end(), box) != list.end();
}

// The classes of box the scheduled actions still wait for (nullptr: any box). A driver leaves
// such a box to its action: both look every few milliseconds, and a driver that came first
// closed the exit's dialog a test had scheduled an answer for.
std::vector<std::pair<QTimer*, const char*>>& awaited() {
  static std::vector<std::pair<QTimer*, const char*>> waiting;
  return waiting;
}

bool awaitedByAnAction(QWidget* box) {
  for (const auto& [timer, className] : awaited())
    if (!className || box->inherits(className)) return true;
  return false;
}

void stopAwaiting(QTimer* timer) {
  auto& waiting = awaited();
  waiting.erase(std::remove_if(waiting.begin(), waiting.end(), [timer](const auto& w) { return w.first == timer; }),
                waiting.end());
}

// The drivers alive, oldest first.
std::vector<ModalDriver*>& drivers() {
  static std::vector<ModalDriver*> alive;
  return alive;
}

// The active modal widget once it shows. A progress dialog is no box to answer: it goes away
// by itself when its job ends.
QWidget* shownModal() {
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal || !modal->isVisible() || modal->property(gui::ProgressDialog::PROPERTY).toBool()) return nullptr;
  return modal;
}

constexpr const char* kShownLevel = "qivTestShownLevel";
constexpr const char* kShownAt = "qivTestShownAt";

qint64 sinceStart() {
  static QElapsedTimer clock = [] {
    QElapsedTimer started;
    started.start();
    return started;
  }();
  return clock.elapsed();
}

// Whether a box may be answered now. A dialog's exec() shows it and only then runs the event
// loop that its answer ends: an answer given while it is being shown (events are handled
// then too) would close it before that loop runs, and exec() would wait for ever. So a box is
// answered from an event loop deeper than the one it was shown from; a modal box shown
// without a loop of its own is answered once it has stood for a moment.
bool ready(QWidget* box) {
  const QVariant level = box->property(kShownLevel);
  if (!level.isValid()) return true;
  return QThread::currentThread()->loopLevel() > level.toInt() ||
         sinceStart() - box->property(kShownAt).toLongLong() > 300;
}

// Watches every window of the test process: notes the loop level each is shown from, and
// closes a modal box that stayed unanswered for kStuckMs, failing the test: a box no driver
// took, or one an answer did not close, must not hold a test for ever.
class BoxGuard : public QObject {
 public:
  static constexpr qint64 kStuckMs = 15000;

  BoxGuard() {
    QApplication::instance()->installEventFilter(this);
    timer_.setInterval(100);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { check(); });
    timer_.start();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
      watched->setProperty(kShownLevel, QThread::currentThread()->loopLevel());
      watched->setProperty(kShownAt, sinceStart());
    }
    return false;
  }

 private:
  void check() {
    QWidget* box = shownModal();
    if (box != box_) {
      box_ = box;
      since_ = sinceStart();
      return;
    }
    if (!box || sinceStart() - since_ < kStuckMs) return;
    ADD_FAILURE() << "A modal box stood unanswered for " << kStuckMs / 1000 << " s and was closed: \""
                  << box->windowTitle().toStdString() << "\"";
    since_ = sinceStart();
    box->close();
    if (auto* dialog = qobject_cast<QDialog*>(box); dialog && dialog->isVisible()) dialog->done(QDialog::Rejected);
  }

  QTimer timer_;
  QPointer<QWidget> box_;
  qint64 since_ = 0;
};

}  // namespace

gui::Application& qtApp() {
  gui::Application& app = gui::Application::ensure();
  static BoxGuard* guard = new BoxGuard;  // lives as long as the process
  (void)guard;
  return app;
}

// Each waiter polls on a timer of its own: an action that opens the next box waits in that
// box's event loop, and whatever answers that box must go on polling meanwhile.
ModalDriver::ModalDriver(std::vector<std::string> answers) : answers_(std::move(answers)) {
  qtApp();
  drivers().push_back(this);
  timer_ = new QTimer(QApplication::instance());
  timer_->setInterval(5);
  QObject::connect(timer_, &QTimer::timeout, [this] { poll(); });
  timer_->start();
}

ModalDriver::~ModalDriver() {
  drivers().erase(std::remove(drivers().begin(), drivers().end(), this), drivers().end());
  delete timer_;
}

void ModalDriver::poll() {
  QWidget* box = shownModal();
  if (!box || box == current_ || taken(box) || awaitedByAnAction(box) || drivers().back() != this || !ready(box))
    return;
  current_ = box;
  seen.push_back(describe(box));
  const std::string answer = next_ < answers_.size() ? answers_[next_++] : std::string();
  QPointer<QWidget> target = box;
  QTimer::singleShot(0, box, [target, answer] {
    if (!target) return;
    if (!answer.empty())
      for (QAbstractButton* button : shownButtons(target))
        if (plain(button->text()) == plain(QString::fromStdString(answer))) {
          button->click();
          return;
        }
    target->close();
  });
}

namespace testing_gui {

namespace {

// Asks done every intervalMs until it answers true or timeoutMs has passed, then runs expired
// (when given); the timer goes either way. The time-out is wall time: on a loaded machine ticks
// come late and are merged, and a watch that counted ticks outlived its test and took the next
// test's box. The timer stands still while done runs, which may show a box of its own and wait
// in its loop. Answers the timer, which lives until then.
QTimer* pollUntil(int intervalMs, int timeoutMs, std::function<bool(QTimer*)> done,
                  std::function<void(QTimer*)> expired = {}) {
  qtApp();
  auto* timer = new QTimer(QApplication::instance());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  QObject::connect(timer, &QTimer::timeout, timer,
                   [timer, intervalMs, deadline, done = std::move(done), expired = std::move(expired)] {
                     timer->stop();
                     if (done(timer)) {
                       timer->deleteLater();
                       return;
                     }
                     if (std::chrono::steady_clock::now() > deadline) {
                       timer->deleteLater();
                       if (expired) expired(timer);
                       return;
                     }
                     timer->start(intervalMs);
                   });
  timer->start(intervalMs);
  return timer;
}

}  // namespace

void onNextModal(std::function<void(QWidget*)> action, int timeoutMs, const char* className) {
  QTimer* timer = pollUntil(
      10, timeoutMs,
      [action = std::move(action), className](QTimer* self) {
        QWidget* modal = shownModal();
        if (!modal || (className && !modal->inherits(className)) || taken(modal) || !ready(modal)) return false;
        stopAwaiting(self);
        takenByActions().emplace_back(modal);
        action(modal);
        return true;
      },
      [className](QTimer* self) {
        stopAwaiting(self);
        QWidget* modal = shownModal();
        if (modal && (!className || modal->inherits(className))) modal->close();
      });
  awaited().emplace_back(timer, className);
  QObject::connect(timer, &QObject::destroyed, [timer] { stopAwaiting(timer); });
}

void onNextPopup(std::function<void(QWidget*)> action, int timeoutMs) {
  pollUntil(10, timeoutMs, [action = std::move(action)](QTimer*) {
    QWidget* popup = QApplication::activePopupWidget();
    if (!popup || !popup->isVisible()) return false;
    action(popup);
    return true;
  });
}

void cancelNextProgress(std::string* label, int timeoutMs) {
  pollUntil(5, timeoutMs, [label](QTimer*) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (!window->isVisible() || !window->property(gui::ProgressDialog::PROPERTY).toBool()) continue;
      if (label)
        if (auto* text = window->findChild<QLabel*>()) *label = text->text().toStdString();
      if (auto* cancel = window->findChild<QPushButton*>()) cancel->click();
      return true;
    }
    return false;
  });
}

bool chooseFile(QWidget* window, const QString& path) {
  auto* dialog = qobject_cast<QFileDialog*>(window);
  if (!dialog) return false;
  // As the user types it: QFileDialog::selectFile leaves the name field alone while that has the
  // focus, which it gains at a moment of its own.
  const QFileInfo file(path);
  dialog->setDirectory(file.absolutePath());
  auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  if (!name) return false;
  name->setText(file.fileName());
  static_cast<QDialog*>(dialog)->accept();
  return true;
}

bool clickNamed(QWidget* window, const char* name) {
  auto* button = window->findChild<QAbstractButton*>(QString::fromLatin1(name));
  if (!button) return false;
  QTest::mouseClick(button, Qt::LeftButton);
  return true;
}

}  // namespace testing_gui

namespace testing_gui {

void runLoopUntil(const std::function<bool()>& done, const std::function<void()>& kick, int timeoutMs) {
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (done()) loop.quit();
  });
  poll.start(20);
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  QTimer::singleShot(0, kick);
  loop.exec();
}

}  // namespace testing_gui
