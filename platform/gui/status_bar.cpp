/*
 * Runs a message label and three optional panes. A new message goes through showMessage, which
 * keeps its bytes beside the shown text and arms a single-shot timer; when that fires, or the
 * message is cleared, showStanding puts the standing message back. An optional pane exists as a
 * label only while it is switched on, so a null pointer is its off state.
 */
#include "platform/gui/status_bar.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QLabel>
#include <QTime>
#include <QTimer>

#include "platform/gui/text_boundary.h"
#include "platform/runtime/cp1252.h"

namespace gui {

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent) {
  setObjectName(QStringLiteral("StatusBar"));
  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("StatusMessage"));
  message_->setTextFormat(Qt::PlainText);
  // Without this the label would not paint the Window colour that setColouredMessage gives it.
  message_->setAutoFillBackground(true);
  // A message longer than the window is cut at its edge (and shown whole in the tip) rather
  // than widening the shell past the screen, which would take it out of its maximised state.
  message_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  addWidget(message_, 1);
  timeOut_ = new QTimer(this);
  timeOut_->setSingleShot(true);
  connect(timeOut_, &QTimer::timeout, this, &StatusBar::showStanding);
}

namespace {

// The bytes of a message made as Qt text: each character 1252 holds as its byte, any other as
// UTF-8 (a message holds the file system's names so), as messageToQt shows them.
std::string statusMessageBytes(const QString& text) {
  std::string bytes;
  // Going by code points keeps a surrogate pair together, so a character beyond the BMP becomes
  // one four-byte UTF-8 sequence.
  for (const uint cp : text.toUcs4()) {
    const char32_t point = static_cast<char32_t>(cp);
    if (const auto byte = runtime::Cp1252::fromUnicode(point)) bytes.push_back(static_cast<char>(*byte));
    else bytes += QString::fromUcs4(&point, 1).toStdString();
  }
  return bytes;
}

}  // namespace

void StatusBar::setMessage(std::string_view bytes, int kind) {
  showMessage(messageToQt(bytes), std::string(bytes), kind);
}

void StatusBar::setMessageText(const QString& text, int kind) { showMessage(text, statusMessageBytes(text), kind); }

void StatusBar::showMessage(const QString& text, std::string bytes, int kind) {
  messageBytes_ = std::move(bytes);
  // Drops the colours an earlier setColouredMessage left on the label.
  message_->setPalette(QPalette());
  message_->setText(text);
  message_->setToolTip(text);
  // An empty text counts as no message: kind 0, no time-out and no beep. The pane then stays
  // blank; it is clearMessage that brings the standing message back.
  kind_ = text.isEmpty() ? 0 : kind;
  transient_ = !text.isEmpty();
  armTimeOut();
  if (kind == Error && errorBeep_ && !text.isEmpty()) QApplication::beep();
}

std::string StatusBar::standingMessage() const { return standingBytes_; }

// Takes the pane at once, even from a message whose time-out is still running.
void StatusBar::setStandingMessage(std::string_view bytes) {
  standing_ = messageToQt(bytes);
  standingBytes_ = std::string(bytes);
  showStanding();
}

void StatusBar::showStanding() {
  timeOut_->stop();
  messageBytes_ = standingBytes_;
  message_->setPalette(QPalette());
  message_->setText(standing_);
  message_->setToolTip(standing_);
  kind_ = standing_.isEmpty() ? 0 : Permanent;
  transient_ = false;
}

void StatusBar::setMessageTimeOut(int seconds) {
  timeOutSeconds_ = std::max(0, seconds);
  armTimeOut();
}

void StatusBar::armTimeOut() {
  // Starting a running timer restarts it, so a second message gets its full time: with 5 seconds
  // set, 5000 ms from its own arrival.
  if (transient_ && timeOutSeconds_ > 0) timeOut_->start(timeOutSeconds_ * 1000);
  else timeOut_->stop();
}

void StatusBar::setColouredMessage(std::string_view bytes, int kind, const QColor& text, const QColor& background) {
  // Must come before the colours, because showMessage resets the label's palette.
  setMessage(bytes, kind);
  QPalette palette = message_->palette();
  palette.setColor(QPalette::WindowText, text);
  palette.setColor(QPalette::Window, background);
  message_->setPalette(palette);
}

void StatusBar::clearMessageIf(std::string_view bytes) {
  // Compares the text as shown, not the bytes, so a message given through setMessageText can match
  // too.
  if (message_->text() == messageToQt(bytes)) clearMessage();
}

std::string StatusBar::message() const { return messageBytes_; }

namespace {
QLabel* pane(QStatusBar* bar, const char* name) {
  auto* label = new QLabel(bar);
  label->setObjectName(QString::fromLatin1(name));
  label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  label->setAlignment(Qt::AlignCenter);
  bar->addPermanentWidget(label);
  return label;
}
}  // namespace

void StatusBar::displayTime(bool on) {
  if (on && !time_) {
    time_ = pane(this, "StatusTime");
    clock_ = new QTimer(this);
    connect(clock_, &QTimer::timeout, this, &StatusBar::refreshTime);
    // The display has minutes only, so a tick each 15 seconds keeps it at most about that far
    // behind; the direct refresh below fills the pane without waiting for the first tick.
    clock_->start(15000);
    refreshTime();
  } else if (!on && time_) {
    delete clock_;
    delete time_;
    // The null pointers let a later displayTime(true) build the pane anew and make refreshTime and
    // paneText treat it as off.
    clock_ = nullptr;
    time_ = nullptr;
  }
}

void StatusBar::refreshTime() {
  if (time_) time_->setText(QTime::currentTime().toString(QStringLiteral("h:mm ap")));
}

void StatusBar::displayKeyboard(bool on) {
  if (on && !keyboard_) {
    keyboard_ = pane(this, "StatusKeyboard");
    // Reserves room for both words, so the pane keeps its width as the locks go on and off.
    keyboard_->setMinimumWidth(keyboard_->fontMetrics().horizontalAdvance(QStringLiteral("CAPS NUM")) + 8);
  } else if (!on && keyboard_) {
    delete keyboard_;
    keyboard_ = nullptr;
  }
}

void StatusBar::setKeyState(bool capsLock, bool numLock) {
  // A state told while the pane is off is not kept: a pane switched on later stays empty until the
  // next call.
  if (!keyboard_) return;
  QStringList parts;
  if (capsLock) parts << QStringLiteral("CAPS");
  if (numLock) parts << QStringLiteral("NUM");
  keyboard_->setText(parts.join(QLatin1Char(' ')));
}

void StatusBar::displayMemory(bool on) {
  if (on && !memory_) {
    memory_ = pane(this, "StatusMemory");
  } else if (!on && memory_) {
    delete memory_;
    memory_ = nullptr;
  }
}

void StatusBar::setMemoryText(std::string_view bytes) {
  if (memory_) memory_->setText(toQt(bytes));
}

QString StatusBar::paneText(Pane which) const {
  switch (which) {
    case Pane::Message: return message_->text();
    case Pane::Time: return time_ ? time_->text() : QString();
    case Pane::Keyboard: return keyboard_ ? keyboard_->text() : QString();
    case Pane::Memory: return memory_ ? memory_->text() : QString();
  }
  return {};
}

QRect StatusBar::paneRect(Pane which) const {
  const QLabel* label = which == Pane::Message    ? message_
                        : which == Pane::Time     ? time_
                        : which == Pane::Keyboard ? keyboard_
                                                  : memory_;
  return label ? label->geometry() : QRect();
}

}  // namespace gui
