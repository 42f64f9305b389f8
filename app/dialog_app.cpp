#include "app/dialog_app.h"

#include <filesystem>
#include <fstream>
#include <utility>

#include <QCoreApplication>
#include <QFileDialog>
#include <QUrl>

#include "app/dlgoptions.h"
#include "app/dlgshowtext.h"
#include "app/kelbrush.h"
#include "app/msgbox.h"
#include "platform/gui/busy_pointer.h"
#include "platform/gui/desktop_opener.h"
#include "platform/gui/kelprinter.h"
#include "platform/gui/kelprintingdevice.h"
#include "platform/gui/progress_dialog.h"
#include "platform/gui/text_boundary.h"
#include "platform/runtime/text_basics.h"

namespace app {

namespace {

// Stands in before an application object runs: silent, with the program's own title.
class QuietDialogApp final : public DialogApp {
 public:
  void MSG24(const std::string&) override {}
  void ERR24(const std::string&, const std::string&) override {}
  void PLAYSOUND(const std::string&) override {}
  bool DEBUGON() const override { return false; }
  void DBGWRITE(const std::string&) override {}
  std::string SYSIDNAMETITLE() const override { return "QIV Scrivlane"; }
};

// Whether handing the file to the desktop could run it: anything executable, scripts,
// desktop launchers and the launcher types of other systems.
bool couldRun(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const auto perms = fs::status(path, ec).permissions();
  if (!ec && (perms & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec)) != fs::perms::none)
    return true;
  static const char* const kinds[] = {".desktop", ".sh",  ".bash", ".csh", ".zsh",      ".ksh", ".py",  ".pl",
                                      ".rb",      ".jar", ".exe",  ".com", ".bat",      ".cmd", ".pif", ".scr",
                                      ".vbs",     ".js",  ".msi",  ".lnk", ".appimage", ".run", ".bin", ".ps1"};
  const std::string ext = text::lower(path.extension().string());
  for (const char* kind : kinds)
    if (ext == kind) return true;
  std::ifstream in(path, std::ios::binary);
  char head[4] = {};
  in.read(head, 4);
  if (in.gcount() >= 2 && head[0] == '#' && head[1] == '!') return true;
  if (in.gcount() == 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') return true;
  return false;
}

}  // namespace

DialogApp& dialogApp() {
  if (auto* app = dynamic_cast<DialogApp*>(&core::runningApp())) return *app;
  static QuietDialogApp quiet;
  return quiet;
}

int DialogApp::infoBox(const core::InfoBoxRequest& box) {
  InfoIcon icon;
  if (!box.icon.empty()) icon = InfoIcon::resource(box.icon);
  std::optional<HelpPair> help;
  if (box.helpButton > 0) help = HelpPair{box.helpButton, box.helpText};
  return KELINFOBOX(box.text, box.caption, box.buttons, box.sound, box.colourKind, icon, box.alignment, help);
}

int DialogApp::askOptions(const core::OptionsRequest& options) {
  DLGOPTIONS dialog(dialogOwner(), {options.caption, options.groupCaption, options.firstChoice, options.secondChoice});
  if (!options.icon.empty()) dialog.SETICONEX(options.icon);
  return dialog.showModal();
}

std::string DialogApp::pickFolder(const std::string& title, const std::string& startFolder) {
  QString chosen = QFileDialog::getExistingDirectory(dialogOwner(), gui::toQt(title), gui::pathToQt(startFolder),
                                                     QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  if (chosen.isEmpty()) return {};
  std::string folder = chosen.toStdString();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

bool DialogApp::showFileChecked(const std::string& path, std::function<void()> noProgram) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (path.empty() || !fs::exists(path, ec)) {
    ERR24("File not found: " + path, "ERROR");
    return false;
  }
  if (fs::is_regular_file(path, ec) && couldRun(path)) {
    DLGSHOWTEXT viewer(dialogOwner(), path);
    viewer.showModal();
    return true;
  }
  // Qt's opener answers true as soon as xdg-open starts; only the opener's end tells whether a
  // program took the file, and by then the caller may be gone: the running application says so.
  // The watch ends with the shell window, so that no later application hears of it.
  if (!noProgram) noProgram = [path] { core::runningApp().ERR24("No program could open " + path + ".", "ERROR"); };
  QObject* watcher = dialogOwner();
  gui::openWithDesktop(QUrl::fromLocalFile(QString::fromStdString(path)),
                       watcher ? watcher : QCoreApplication::instance(), std::move(noProgram));
  return true;
}

bool DialogApp::printLines(const std::string& jobName, const std::function<std::vector<std::string>(int)>& layout) {
  std::string failure = "No printer is available";
  KELPRINTINGDEVICE* device = printingDevice();
  // The printers are looked for at each print: a print service that stopped and came back, or
  // a printer set up since, is found without a restart.
  if (device) failure = device->PRINTERFIND();
  if (device && failure.empty()) {
    failure = "No printer is available";
    gui::BusyPointer::Scope busy;
    KELPRINTER job(jobName, device);
    if (job.ISVALID()) {
      for (std::string& line : layout(job.LINELENGTH)) job.PRINTARRAY.emplace_back(std::move(line));
      if (job.START(dialogOwner(), SYSIDNAMETITLE() + " PRINT")) return true;
      if (job.cancelled()) {
        MSG24(job.withdrawn() ? std::string("Printing cancelled: nothing was printed.")
                              : "Printing cancelled after page " + std::to_string(job.pagesPrinted()) +
                                    ": the printer has the pages before it.");
        return false;
      }
      failure = job.lastError();
    }
  }
  // The job's name is the program's own: the user is told what happened, not what it was called.
  ERRBOX(failure + ": nothing was printed.", std::string("+PRINT"));
  return false;
}

namespace {

class DialogWatch final : public core::ProgressWatch {
 public:
  DialogWatch(QWidget* owner, const std::string& caption, const std::string& label, runtime::JobControl& control)
      : dialog_(owner, caption, label, control) {}
  bool keepUp() override { return dialog_.keepUp(); }

 private:
  gui::ProgressDialog dialog_;
};

}  // namespace

std::unique_ptr<core::ProgressWatch> DialogApp::watchProgress(const core::ProgressRequest& request,
                                                              runtime::JobControl& control) {
  const std::string caption = request.caption.empty() ? SYSIDNAMETITLE() : request.caption;
  return std::make_unique<DialogWatch>(dialogOwner(), caption, request.label, control);
}

void DialogApp::runInBackground(const core::ProgressRequest& request, runtime::JobControl& control,
                                const std::function<void()>& work) {
  const std::string caption = request.caption.empty() ? SYSIDNAMETITLE() : request.caption;
  gui::runInBackground(dialogOwner(), caption, request.label, control, work);
}

void DialogApp::busyPointer(bool on) {
  if (on) gui::BusyPointer::on();
  else gui::BusyPointer::off();
}

KELBRUSH DialogApp::BRUSHCREATE(uint16_t colour) { return KELBRUSH(colour, COLORMODE()); }

void DialogApp::HELPCONTROL(QWidget*, const std::string&) { ERR24(NOHELPTEXT, "CLICK"); }

}  // namespace app
