/*
 * Turns SIGTERM, SIGHUP and Qt's commitDataRequest into one call of a stored handler. A signal
 * writes a byte to a pipe watched by a socket notifier, so the handler runs from the event loop;
 * the session request calls runTerminationOnce directly. Both share terminationReceived, which
 * lets one request through until install resets it.
 */
#include "platform/gui/termination_request.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QPointer>
#include <QSessionManager>
#include <QSocketNotifier>

namespace gui {
namespace {

// A signal handler may only write: the byte wakes the GUI thread's notifier.
int terminationPipe[2] = {-1, -1};
std::function<void()>& terminationHandler() {
  static std::function<void()> handler;
  return handler;
}
// Goes null when the application object deletes the notifier it owns, so a later install can make
// another on the same pipe.
QPointer<QSocketNotifier> terminationNotifier;
QMetaObject::Connection terminationSessionLink;
bool terminationReceived = false;

void onTerminationSignal(int) {
  const char byte = 1;
  if (terminationPipe[1] >= 0) {
    // Nothing can be done about a full pipe: a request is pending already.
    [[maybe_unused]] const ssize_t written = ::write(terminationPipe[1], &byte, 1);
  }
}

void runTerminationOnce() {
  if (terminationReceived) return;
  // Set before the call, so a request that arrives while the handler runs an event loop cannot
  // enter it again.
  terminationReceived = true;
  if (terminationHandler()) terminationHandler()();
}

void setTerminationSignals(bool ours) {
  struct sigaction action {};
  action.sa_handler = ours ? onTerminationSignal : SIG_DFL;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGHUP, &action, nullptr);
}

}  // namespace

void TerminationRequest::install(std::function<void()> handler) {
  terminationReceived = false;
  terminationHandler() = std::move(handler);
  if (!terminationHandler()) {
    setTerminationSignals(false);
    QObject::disconnect(terminationSessionLink);
    return;
  }
  if (terminationPipe[0] < 0 && ::pipe2(terminationPipe, O_CLOEXEC | O_NONBLOCK) != 0)
    terminationPipe[0] = terminationPipe[1] = -1;
  if (terminationPipe[0] >= 0 && !terminationNotifier) {
    terminationNotifier = new QSocketNotifier(terminationPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(terminationNotifier, &QSocketNotifier::activated, [] {
      char bytes[16];
      // Empties the pipe, since a byte left behind would wake the notifier again; the non-blocking
      // read end ends the loop.
      while (::read(terminationPipe[0], bytes, sizeof bytes) > 0) {
      }
      runTerminationOnce();
    });
  }
  // Without a pipe the signals keep their default action, as onTerminationSignal would swallow
  // them unheard.
  setTerminationSignals(terminationPipe[0] >= 0);
  QObject::disconnect(terminationSessionLink);
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    terminationSessionLink = QObject::connect(
        app, &QGuiApplication::commitDataRequest, app, [](QSessionManager&) { runTerminationOnce(); },
        Qt::DirectConnection);
}

bool TerminationRequest::received() { return terminationReceived; }

}  // namespace gui
