#include "platform/gui/desktop_opener.h"

#include <algorithm>

#include <QDesktopServices>
#include <QTimer>
#include <QUrl>

#include "platform/system/child_process.h"

namespace gui {

namespace {
int watched = 0;  // GUI thread only, like the watches
}  // namespace

int desktopOpenersWatched() { return watched; }

void openWithDesktop(const QUrl& url, QObject* context, std::function<void()> noProgram) {
  auto fail = [&noProgram] {
    if (noProgram) noProgram();
  };
  if (sys::findProgram("xdg-open").empty()) {
    if (!QDesktopServices::openUrl(url)) fail();
    return;
  }
  const sys::StartedChild opener = sys::startProgram("xdg-open", {url.toString(QUrl::FullyEncoded).toStdString()});
  if (!opener.started) {
    fail();
    return;
  }
  // Asked often at first, when a failing opener ends; then seldom, while a browser runs in it.
  auto* watch = new QTimer(context);
  watch->setInterval(50);
  ++watched;
  QObject::connect(watch, &QObject::destroyed, [] { --watched; });
  QObject::connect(watch, &QTimer::timeout, watch, [watch, pid = opener.pid, noProgram = std::move(noProgram)] {
    int code = 0;
    if (!sys::childEnded(pid, code)) {
      watch->setInterval(std::min(2000, watch->interval() * 2));
      return;
    }
    watch->stop();
    watch->deleteLater();
    if (code != 0 && noProgram) noProgram();
  });
  watch->start();
}

}  // namespace gui
