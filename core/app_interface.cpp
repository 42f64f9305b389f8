/*
 * Holds one process-wide pointer to the application object and hands out a do-nothing object while
 * that pointer is null, so callers of runningApp never test for null. The base class's default
 * file opening, progress watch and background work need no display: opening goes through showFile
 * or ERR24, and the other two stay on the calling thread. The pointer is not owned and has no
 * lock, so a registered application must stay alive until another value replaces it.
 */
#include "core/app_interface.h"

#include "platform/system/file_system.h"

namespace core {
namespace {

// Stands in while no application runs (command-line tools, start-up, tests without a
// recorder): framework code can report unconditionally and never has to check for one.
class SilentApp final : public AppInterface {
 public:
  void MSG24(const std::string&) override {}
  void ERR24(const std::string&, const std::string&) override {}
  void PLAYSOUND(const std::string&) override {}
  int infoBox(const InfoBoxRequest&) override { return 0; }
  int askOptions(const OptionsRequest&) override { return 0; }
  std::string pickFolder(const std::string&, const std::string&) override { return {}; }
  void showFile(const std::string&) override {}
  // Returns without calling layout, so a caller must not depend on layout having run.
  bool printLines(const std::string&, const std::function<std::vector<std::string>(int)>&) override { return false; }
  bool DEBUGON() const override { return false; }
  void DBGWRITE(const std::string&) override {}
};

SilentApp silentApp;
AppInterface* current = nullptr;

}  // namespace

bool AppInterface::SHELLFILEOPEN(const std::string& file, const std::string& title, int /*showCommand*/) {
  if (!file.empty() && sys::fileExists(file)) {
    showFile(sys::resolvePath(file));
    return true;
  }
  ERR24(title + " File NOT available in this version.", "CLICK");
  return false;
}

// The watch keeps a reference to control, so control must outlive it; the request is not kept.
std::unique_ptr<ProgressWatch> AppInterface::watchProgress(const ProgressRequest& /*request*/,
                                                           runtime::JobControl& control) {
  class Quiet final : public ProgressWatch {
   public:
    explicit Quiet(const runtime::JobControl& control) : control_(control) {}
    bool keepUp() override { return !control_.cancelled(); }

   private:
    const runtime::JobControl& control_;
  };
  return std::make_unique<Quiet>(control);
}

// An exception thrown by work reaches the caller directly, because nothing here catches it.
void AppInterface::runInBackground(const ProgressRequest& /*request*/, runtime::JobControl& /*control*/,
                                   const std::function<void()>& work) {
  work();
}

AppInterface& runningApp() { return current ? *current : silentApp; }

AppInterface* setRunningApp(AppInterface* app) {
  AppInterface* previous = current;
  current = app;
  return previous;
}

}  // namespace core
