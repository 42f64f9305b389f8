#include "platform/gui/progress_dialog.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/gui/text_boundary.h"

namespace gui {

namespace {

std::atomic<long long> showAfterMs{600};

// Events are handled at most this often for a job that calls keepUp for every small piece.
constexpr qint64 kEventSliceMs = 30;

}  // namespace

class ProgressDialog::Window : public QDialog {
 public:
  Window(QWidget* owner, const std::string& caption, const std::string& label, runtime::JobControl& control)
      : QDialog(owner), control_(control), label_(messageToQt(label)) {
    setProperty(PROPERTY, true);
    setWindowTitle(toQt(caption));
    setWindowModality(Qt::ApplicationModal);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    text_ = new QLabel(this);
    bar_ = new QProgressBar(this);
    bar_->setTextVisible(false);
    cancel_ = new QPushButton(QStringLiteral("&CANCEL"), this);
    cancel_->setAutoDefault(false);
    layout->addWidget(text_);
    layout->addWidget(bar_);
    layout->addWidget(cancel_, 0, Qt::AlignHCenter);
    setMinimumWidth(380);
    QObject::connect(cancel_, &QPushButton::clicked, this, [this] { cancel(); });
    started_.start();
    update();
  }
  ~Window() override { hideDialog(); }

  void update() {
    if (!isVisible() && started_.elapsed() >= showAfterMs.load()) {
      show();
      // The busy pointer of the work stands over everything else; the Cancel button must look
      // clickable.
      QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
      cursorPushed_ = true;
    }
    if (control_.cancelled()) {
      text_->setText(QStringLiteral("Cancelling..."));
      cancel_->setEnabled(false);
      return;
    }
    const std::uint64_t total = control_.total();
    const std::uint64_t done = control_.done();
    QString text = label_;
    text.replace(QStringLiteral("%1"), QString::number(done));
    text.replace(QStringLiteral("%2"), QString::number(total));
    // Nothing to count: the seconds the job has taken show that it goes on.
    if (!label_.contains(QStringLiteral("%1"))) text += QStringLiteral(" (%1 s)").arg(started_.elapsed() / 1000);
    text_->setText(text);
    if (total == 0) {
      bar_->setRange(0, 0);
    } else {
      // The bar counts in thousandths, whatever the size of the amounts.
      bar_->setRange(0, 1000);
      bar_->setValue(static_cast<int>(std::min<std::uint64_t>(done, total) * 1000 / total));
    }
  }

  bool pumpEvents() {
    if (sinceEvents_.isValid() && sinceEvents_.elapsed() < kEventSliceMs) return !control_.cancelled();
    sinceEvents_.start();
    // Until the dialog stands (and blocks the rest), the user's input waits: a click elsewhere
    // must not start other work in the middle of this job.
    QCoreApplication::processEvents(isVisible() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    return !control_.cancelled();
  }

 protected:
  void reject() override { cancel(); }
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    cancel();
  }

 private:
  void cancel() {
    control_.cancel();
    update();
  }
  void hideDialog() {
    if (cursorPushed_) QGuiApplication::restoreOverrideCursor();
    cursorPushed_ = false;
    hide();
  }

  runtime::JobControl& control_;
  QString label_;
  QLabel* text_ = nullptr;
  QProgressBar* bar_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QElapsedTimer started_;
  QElapsedTimer sinceEvents_;
  bool cursorPushed_ = false;
};

ProgressDialog::ProgressDialog(QWidget* owner, const std::string& caption, const std::string& label,
                               runtime::JobControl& control)
    : window_(std::make_unique<Window>(owner, caption, label, control)) {}

ProgressDialog::~ProgressDialog() = default;

void ProgressDialog::refresh() { window_->update(); }

bool ProgressDialog::keepUp() {
  window_->update();
  return window_->pumpEvents();
}

bool ProgressDialog::shown() const { return window_->isVisible(); }

void ProgressDialog::setShowAfter(std::chrono::milliseconds delay) { showAfterMs = delay.count(); }
std::chrono::milliseconds ProgressDialog::showAfter() { return std::chrono::milliseconds(showAfterMs.load()); }

void runInBackground(QWidget* owner, const std::string& caption, const std::string& label, runtime::JobControl& control,
                     const std::function<void()>& work) {
  std::atomic<bool> finished{false};
  std::exception_ptr failure;
  std::thread worker([&] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
    finished.store(true, std::memory_order_release);
  });
  {
    ProgressDialog dialog(owner, caption, label, control);
    while (!finished.load(std::memory_order_acquire)) {
      // The user's input waits until the dialog stands (see pumpEvents); once it stands the
      // loop runs again, taking everything.
      const bool shown = dialog.shown();
      QEventLoop loop;
      QTimer tick;
      tick.setInterval(20);
      QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        dialog.refresh();
        if (finished.load(std::memory_order_acquire) || dialog.shown() != shown) loop.quit();
      });
      tick.start();
      // A loop that will not run (the application is quitting) leaves the wait to the join.
      if (loop.exec(shown ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents) != 0) break;
    }
  }
  worker.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace gui
