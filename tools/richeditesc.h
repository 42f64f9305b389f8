// RICHEDITESC: the read-only rich-text area of the help dialogs. Escape closes the window it
// stands in (the quick-help screen, or a help pop-up); a link opens only when it is a web
// address (http or https), with the desktop's browser; any other link does nothing.
#pragma once

#include <string>

#include <QTextBrowser>

class RICHEDITESC : public QTextBrowser {
  Q_OBJECT
 public:
  explicit RICHEDITESC(QWidget* owner);

  // The rich text shown (Windows-1252 bytes, Qt's rich-text subset).
  void setRichText(const std::string& bytes);

  // Whether a link is one the area hands to the browser.
  static bool opensLink(const QUrl& url);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void linkClicked(const QUrl& url);
};
