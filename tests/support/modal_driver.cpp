#include "tests/support/modal_driver.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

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

// The drivers alive, oldest first.
std::vector<ModalDriver*>& drivers() {
  static std::vector<ModalDriver*> alive;
  return alive;
}

// The active modal widget once it shows.
QWidget* shownModal() {
  QWidget* modal = QApplication::activeModalWidget();
  return modal && modal->isVisible() ? modal : nullptr;
}

}  // namespace

gui::Application& qtApp() { return gui::Application::ensure(); }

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
  if (!box || box == current_ || taken(box) || drivers().back() != this) return;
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

void onNextModal(std::function<void(QWidget*)> action, int timeoutMs, const char* className) {
  qtApp();
  auto* timer = new QTimer(QApplication::instance());
  // The time-out is wall time: on a loaded machine ticks come late and are merged, and a driver
  // that counted ticks outlived its test and took the next test's box.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, action, deadline, className] {
    QWidget* modal = shownModal();
    const bool fits = modal && (!className || modal->inherits(className));
    if (fits && !taken(modal)) {
      timer->stop();
      timer->deleteLater();
      takenByActions().emplace_back(modal);
      action(modal);
      return;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      timer->stop();
      timer->deleteLater();
      if (fits) modal->close();
    }
  });
  timer->start(10);
}

bool clickNamed(QWidget* window, const char* name) {
  auto* button = window->findChild<QAbstractButton*>(QString::fromLatin1(name));
  if (!button) return false;
  QTest::mouseClick(button, Qt::LeftButton);
  return true;
}

}  // namespace testing_gui
