// WINDOWMASTER: the one door through which the application's child windows are opened, found,
// refreshed, notified, enabled, disabled and closed by key. CREATOR opens a key at most once
// (an open key brings its window forward instead), builds the window under its own recovery,
// registers it (SIBLINGS), places it in the shell's canvas (SIZEORIGIN), shows it and gives it
// the focus.
//
// The window classes it opens follow the KELCREATOR contract: they are child windows of the
// shell (gui::ChildWindow) that also implement SiblingOperations (app/siblings.h); the shell
// window implements ShellToolbar so that the toolbar button of an open window's menu item stays
// pressed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/siblings.h"
#include "app/sizeorigin.h"
#include "data/appmaster.h"

class PARAMSWINDOW;

namespace app {
class AppWindows;
}  // namespace app

namespace gui {
class ChildWindow;
class ShellWindow;
}  // namespace gui

// The shell window's toolbar side (KELSHELLWINDOW implements it): presses (true) or releases
// (false) the toolbar button of a main-menu item id; 0 does nothing.
class ShellToolbar {
 public:
  virtual ~ShellToolbar() = default;
  virtual void TOOLBARPRESS(bool press, uint32_t menuId) = 0;
};

// A window class: constructs the window (owner, record) the way its class is constructed with
// (owner, NIL, NIL, record). It may raise runtime errors; CREATOR recovers from them.
using WindowClass = std::function<gui::ChildWindow*(gui::ShellWindow* owner, const PARAMSWINDOW& params)>;

// The window class of a window constructed as T(owner, params), as most windows are.
template <class T>
WindowClass windowClassOf() {
  return [](gui::ShellWindow* owner, const PARAMSWINDOW& params) -> gui::ChildWindow* { return new T(owner, params); };
}

class WINDOWMASTER : public data::APPMASTER {
 public:
  // INIT: types are the window types that cascade ({"N"}), stateNames label the pending-change
  // bits 1, 2, 4 ({"TAG", "CRYPT", "ATTRIB"}).
  // The shell and the memory alarm are the windows' side of the application object (windows).
  WINDOWMASTER(data::DataApp* app, app::AppWindows* windows, const std::vector<std::string>& types,
               const std::vector<std::string>& stateNames);

  // ---- typed operations, in slot order ----
  virtual std::vector<std::string> GETALL(const std::string& type) const;
  virtual bool ISOPENED(const std::string& key) const;
  virtual void SIBADD(const std::string& key, gui::ChildWindow* window);
  // Forgets the canvas, then closes the windows of the type except the given keys; a window
  // that refuses stays open. Answers the number closed.
  virtual uint16_t SIBCLOSEALLTYPE(const std::string& type, const std::vector<std::string>& exceptKeys);
  virtual void SIBENABLE(const std::string& key);
  virtual void SIBDISABLE(const std::string& key);
  virtual void SIBCHANGEID(const std::string& oldKey, const std::string& newKey);
  virtual uint16_t SIBFIND(const std::string& key) const;
  virtual bool SIBFINDTYPE(const std::string& type) const;
  virtual uint16_t SIBMESSAGEREAD(const std::string& key);
  virtual void SIBMESSAGEWRITE(const std::string& keyPrefix, uint16_t bit);
  virtual void SIBNOTIFYDELETION(const std::string& key);
  // Closes the window of the key; answers false when it refused (it then stays registered).
  virtual bool SIBDESTROY(const std::string& key);
  virtual void SIBREMOVE(const std::string& key);
  virtual bool SIBMETHODCALL(uint16_t position, std::string_view operation, const std::string& argument);

  // ---- operations reached by name ----
  // Commits every table and closes every registered window; answers false when a window
  // refused (an open edit), which then stays registered.
  bool SIBCLOSEALL();
  std::vector<std::optional<SiblingEntry>> SIBGETARRAY() const;
  // Asks the window of the key to refresh itself; the code is not used.
  void SIBREFRESH(const std::string& key, const std::string& code = {});
  void SIBSHOW(uint16_t position, std::optional<bool> tagged = std::nullopt);
  void MINIMIZEALL();
  uint16_t COUNT() const;
  // The shell was resized: the next shown window measures the canvas again.
  void SHELLRESIZED() { canvasKnown_ = false; }
  // Opens the key of the record with the window class, or brings an open key forward.
  void CREATOR(gui::ShellWindow* owner, const WindowClass& windowClass, const PARAMSWINDOW& params);

  SIBLINGS& siblings() { return siblings_; }
  SIZEORIGIN& placement() { return placement_; }
  bool canvasKnown() const { return canvasKnown_; }

 private:
  void toolbarPress(bool press, uint32_t menuId);

  app::AppWindows* windows_;
  SIZEORIGIN placement_;
  bool canvasKnown_ = false;
  SIBLINGS siblings_;
};
