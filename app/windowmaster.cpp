/*
 * Opens child windows under unique keys and passes the other key operations on to the sibling
 * list. CREATOR is the main path: it looks for the key, builds and checks the window, frames it,
 * registers it, then sizes, places and shows it. A failure on the way undoes the registration,
 * destroys the window and is reported through the application's windows. The canvas size is
 * measured once and kept until a resize or a close by type makes it unknown.
 */
#include "app/windowmaster.h"

#include <QMdiSubWindow>

#include "app/app_windows.h"
#include "app/errorreport.h"
#include "app/paramswindow.h"
#include "platform/gui/child_window.h"
#include "platform/gui/focus.h"
#include "platform/gui/shell_window.h"

namespace {

// A window the register does not keep goes with its frame in the shell.
void destroyWindow(gui::ChildWindow* window) {
  // The frame is the window's parent and deletes it too; deleting only the window would leave an
  // empty frame in the shell.
  if (QMdiSubWindow* frame = window->subWindow()) delete frame;
  else delete window;
}

}  // namespace

WINDOWMASTER::WINDOWMASTER(data::DataApp* app, app::AppWindows* windows, const std::vector<std::string>& types,
                           const std::vector<std::string>& stateNames)
    : data::APPMASTER(app), windows_(windows), placement_(types), siblings_(stateNames) {}

std::vector<std::string> WINDOWMASTER::GETALL(const std::string& type) const { return siblings_.TYPEGET(type); }
bool WINDOWMASTER::ISOPENED(const std::string& key) const { return SIBFIND(key) > 0; }
void WINDOWMASTER::SIBADD(const std::string& key, gui::ChildWindow* window) { siblings_.ADD(key, window); }
uint16_t WINDOWMASTER::SIBCLOSEALLTYPE(const std::string& type, const std::vector<std::string>& exceptKeys) {
  // The next window CREATOR shows will measure the canvas afresh and hand it to the placement.
  canvasKnown_ = false;
  return siblings_.TYPECLOSEALL(type, exceptKeys);
}
void WINDOWMASTER::SIBENABLE(const std::string& key) { siblings_.ACTIVATE(1, key); }
void WINDOWMASTER::SIBDISABLE(const std::string& key) { siblings_.ACTIVATE(0, key); }
void WINDOWMASTER::SIBCHANGEID(const std::string& oldKey, const std::string& newKey) {
  siblings_.CHANGEID(oldKey, newKey);
}
// Positions count from 1, and 0 means the key is not listed; ISOPENED and CREATOR rely on this.
uint16_t WINDOWMASTER::SIBFIND(const std::string& key) const { return siblings_.FIND(key); }
bool WINDOWMASTER::SIBFINDTYPE(const std::string& type) const { return siblings_.TYPEFIND(type); }
uint16_t WINDOWMASTER::SIBMESSAGEREAD(const std::string& key) { return siblings_.MESSAGEREAD(key); }
void WINDOWMASTER::SIBMESSAGEWRITE(const std::string& keyPrefix, uint16_t bit) {
  siblings_.MESSAGEWRITE(keyPrefix, bit);
}
void WINDOWMASTER::SIBNOTIFYDELETION(const std::string& key) { siblings_.NOTIFYDELETION(key); }
bool WINDOWMASTER::SIBDESTROY(const std::string& key) { return siblings_.SEEKANDDESTROY(key); }
void WINDOWMASTER::SIBREMOVE(const std::string& key) { siblings_.REMOVE(key); }
bool WINDOWMASTER::SIBMETHODCALL(uint16_t position, std::string_view operation, const std::string& argument) {
  return siblings_.METHODCALL(position, operation, argument);
}

bool WINDOWMASTER::SIBCLOSEALL() { return siblings_.CLOSEALL(); }
std::vector<std::optional<SiblingEntry>> WINDOWMASTER::SIBGETARRAY() const { return siblings_.GETARRAY(); }
void WINDOWMASTER::SIBREFRESH(const std::string& key, const std::string& /*code*/) { siblings_.REFRESH(key); }
void WINDOWMASTER::SIBSHOW(uint16_t position, std::optional<bool> tagged) { siblings_.SHOW(position, tagged); }
void WINDOWMASTER::MINIMIZEALL() { siblings_.MINIMIZEALL(); }
uint16_t WINDOWMASTER::COUNT() const { return siblings_.COUNT(); }

void WINDOWMASTER::toolbarPress(bool press, uint32_t menuId) {
  if (menuId == 0 || !windows_) return;
  // The cast gives null when there is no shell window or it has no toolbar side, and the press is
  // then skipped.
  if (auto* toolbar = dynamic_cast<ShellToolbar*>(windows_->SHELLWINGET())) toolbar->TOOLBARPRESS(press, menuId);
}

void WINDOWMASTER::CREATOR(gui::ShellWindow* owner, const WindowClass& windowClass, const PARAMSWINDOW& params) {
  // An open key ends here: its window is shown again, and the window class is not called.
  if (const uint16_t position = SIBFIND(params.WINID)) {
    toolbarPress(true, params.MENUID);
    SIBSHOW(position, params.TAGGED);
    return;
  }
  // A QPointer turns null if the window is destroyed during the steps below, so the recovery does
  // not delete it a second time. It is also still null when the constructor itself raises.
  QPointer<gui::ChildWindow> window;
  try {
    if (!windowClass)
      throw runtime::RuntimeError(runtime::GenCode::NoFunction, "no window class given").setOperation("CREATOR");
    window = windowClass(owner, params);
    auto* creator = dynamic_cast<SiblingOperations*>(window.data());
    if (!creator)
      throw runtime::RuntimeError(runtime::GenCode::NoMethod, "the window class is not a KELCREATOR")
          .setOperation("CREATOR");
    if (!creator->creatorValid()) {
      // A window that could not build itself goes unregistered (it said why itself), and the
      // toolbar button the user pressed for it comes back up.
      destroyWindow(window.data());
      toolbarPress(false, params.MENUID);
      return;
    }
    // A window that already has a frame must not be added to the shell again.
    if (owner && !window->subWindow()) owner->addChild(window);
    // The key comes from the window itself, not from params.WINID. Registering comes before the
    // showing, so a window opened with SHOW off is still listed, though not placed.
    SIBADD(creator->creatorKey(), window);
    if (params.SHOW) {
      creator->creatorMenuIdSet(params.MENUID);
      toolbarPress(true, params.MENUID);
      if (!canvasKnown_ && owner) {
        canvasKnown_ = true;
        placement_.CANVASAREASET(owner->canvasSize());
      }
      // The size must be set before the origin, because ORIGINSET works from the frame's size.
      if (params.SIZE) window->setFrameSize(*params.SIZE);
      window->setOrigin(placement_.ORIGINSET(window->frameSize(), params));
      window->showMode(0);
      gui::focusFirstControl(window);
    }
  } catch (...) {
    runtime::RuntimeError error = runtimeErrorOf(std::current_exception());
    if (window) {
      // The list lets go of the window before it is destroyed, so it keeps no entry for a deleted
      // one. The error is reported last, when the clean-up is done.
      siblings_.removeWindow(window.data());
      destroyWindow(window.data());
    }
    if (windows_) windows_->memoryTrap("Window Creation", error);
  }
}
