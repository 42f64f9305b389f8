#include "tools/richeditesc.h"

#include <QKeyEvent>
#include <QUrl>

#include "app/app_services.h"
#include "platform/gui/desktop_opener.h"
#include "platform/gui/text_boundary.h"

RICHEDITESC::RICHEDITESC(QWidget* owner) : QTextBrowser(owner) {
  setReadOnly(true);
  // Links are ours to follow: the browser of the desktop opens web addresses, nothing else is
  // followed (a help text never leads to a file or a script).
  setOpenLinks(false);
  setOpenExternalLinks(false);
  connect(this, &QTextBrowser::anchorClicked, this, &RICHEDITESC::linkClicked);
}

void RICHEDITESC::setRichText(const std::string& bytes) { setHtml(gui::toQt(bytes)); }

bool RICHEDITESC::opensLink(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && !url.host().isEmpty() &&
         (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

void RICHEDITESC::linkClicked(const QUrl& url) {
  if (!opensLink(url)) return;
  const std::string address = url.toString().toStdString();
  gui::openWithDesktop(url, this, [address] {
    if (app::AppServices* app = app::services()) app->ERR24("No program could open " + address + ".", "CLICK");
  });
}

void RICHEDITESC::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    if (QWidget* owner = window(); owner && owner != this) {
      owner->close();
      return;
    }
  }
  QTextBrowser::keyPressEvent(event);
}
