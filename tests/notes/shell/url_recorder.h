// Stands in for the desktop in launch tests: every address handed to QDesktopServices for one
// of the schemes below is recorded instead of opened, so nothing opens for real.
#pragma once

#include <string>
#include <vector>

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

class UrlRecorder : public QObject {
  Q_OBJECT
 public:
  UrlRecorder() {
    for (const char* scheme : kSchemes) QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
  }
  ~UrlRecorder() override {
    for (const char* scheme : kSchemes) QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
  }
  // A scheme whose handler cannot be called: the desktop answers that it failed.
  void breakScheme(const char* scheme) {
    QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "noSuchMethod");
  }

  std::vector<std::string> opened;

 public slots:
  void open(const QUrl& url) { opened.push_back(url.toString().toStdString()); }

 private:
  static constexpr const char* kSchemes[] = {"http", "https", "ftp", "mailto", "file", "javascript", "smb"};
};
