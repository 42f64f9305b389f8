// What the application framework's tests share: the one Qt application of the test process, a
// driver that answers modal boxes as a user would, an installation (settings store and
// installation root in temporary folders) and a small application object.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>

#include "app/kelapp.h"
#include "app/start.h"
#include "core/kelregistry.h"
#include "core/sysid.h"
#include "platform/gui/gui_application.h"
#include "platform/runtime/runtime_settings.h"
#include "tests/platform/system/settings_sandbox.h"
#include "tests/support/temp_folder.h"

inline gui::Application& qtApp() { return gui::Application::ensure(); }

// A fixture's first member: its windows may only be made once the Qt application exists.
struct QtReady {
  QtReady() { qtApp(); }
};

// One modal box as the user saw it.
struct SeenBox {
  std::string caption;
  std::string text;  // line breaks as "\n"; the blank lines a box puts above a short text left out
  std::vector<std::string> buttons;  // captions as shown, "&" included
};

// Answers the modal boxes that open while it lives, in order: each answer is the caption of the
// button to press ("&" optional); "" closes the box without a button. A box beyond the answers
// is closed without a button.
class ModalDriver {
 public:
  explicit ModalDriver(std::vector<std::string> answers = {}) : answers_(std::move(answers)) {
    qtApp();
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
    timer_.start();
  }
  std::vector<SeenBox> seen;

 private:
  static std::string plain(const QString& caption) {
    QString text = caption;
    text.remove(QLatin1Char('&'));
    return text.toStdString();
  }
  void poll() {
    QWidget* box = QApplication::activeModalWidget();
    if (!box || box == current_) return;
    current_ = box;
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
    std::vector<QAbstractButton*> buttons;
    for (QAbstractButton* button : box->findChildren<QAbstractButton*>())
      if (button->isVisibleTo(box) && !button->text().isEmpty()) {
        shown.buttons.push_back(button->text().toStdString());
        buttons.push_back(button);
      }
    shown.text.erase(0, shown.text.find_first_not_of('\n') == std::string::npos
                            ? shown.text.size()
                            : shown.text.find_first_not_of('\n'));
    seen.push_back(shown);
    const std::string answer = next_ < answers_.size() ? answers_[next_++] : std::string();
    QPointer<QWidget> target = box;
    QTimer::singleShot(0, box, [target, buttons, answer] {
      if (!target) return;
      if (!answer.empty())
        for (QAbstractButton* button : buttons)
          if (plain(button->text()) == plain(QString::fromStdString(answer))) {
            button->click();
            return;
          }
      target->close();
    });
  }

  std::vector<std::string> answers_;
  std::size_t next_ = 0;
  QPointer<QWidget> current_;
  QTimer timer_;
};

// The notes application's identity.
inline std::unique_ptr<SYSID> qivIdentity() {
  return std::make_unique<SYSID>("KEL", "QIV", "Scrivlane",
                                 "a superior Notes Manager, Outliner, and Report Generator", "4.44");
}

// A settings store and an installation root of the test's own, the runtime settings restored
// after it, no break left pending, and the single-instance guard given up.
class Installation {
 public:
  Installation() {
    savedFolder_ = runtime::defaultFolder();
    root_ = sandbox_.temp().path() + "QIV/";
    ERR_BREAKRESET();
  }
  ~Installation() {
    runtime::resetDefaults();
    runtime::setDefaultFolder(savedFolder_);
    ERR_BREAKRESET();
    APP_INSTANCERELEASE();
  }
  Installation(const Installation&) = delete;
  Installation& operator=(const Installation&) = delete;

  // Records the installation root as the installer does.
  void recordRoot() { KELREGISTRY().WRITESTRING("KEL\\QIV\\AppData", "InstallRoot", root_); }
  void setAppValue(const std::string& name, const std::string& value) {
    KELREGISTRY().WRITESTRING("KEL\\QIV\\AppData", name, value);
  }
  const std::string& root() const { return root_; }
  const TempFolder& temp() const { return sandbox_.temp(); }
  std::string settingsFolder() const { return sandbox_.settingsFolder(); }

 private:
  SettingsSandbox sandbox_;
  std::string root_;
  std::string savedFolder_;
};

// An application object whose START is the test's: by default nothing.
class TestApp : public KELAPP {
 public:
  std::function<void(TestApp&)> onStart;
  int exits = 0;

  void START(const std::string& shortName) override {
    startedWith = shortName;
    if (onStart) onStart(*this);
  }
  void APPEXIT() override {
    ++exits;
    KELAPP::APPEXIT();
    if (onExit) onExit(*this);
  }
  // Files handed to the desktop are noted, not opened.
  void showFile(const std::string& path) override { shownFiles.push_back(path); }

  std::function<void(TestApp&)> onExit;
  std::string startedWith;
  std::vector<std::string> shownFiles;
};

// XDG_DATA_HOME pointed at the test's folder, so that a default installation never lands in
// the user's own.
class TestDataHome {
 public:
  explicit TestDataHome(const std::string& folder) {
    if (const char* old = std::getenv("XDG_DATA_HOME")) previous_ = old;
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
  }
  ~TestDataHome() {
    if (previous_)
      ::setenv("XDG_DATA_HOME", previous_->c_str(), 1);
    else
      ::unsetenv("XDG_DATA_HOME");
  }

 private:
  std::optional<std::string> previous_;
};
