// The register of the application's window and dialog classes, by class name. Each class
// registers itself where it is defined, with a static WindowRegistrar in its .cpp:
//
//   namespace {
//   const WindowRegistrar registeredDLGASK4(
//       WindowClassInfo::of<DLGASK4>(windownames::DLGASK4, WindowKind::Dialog)
//           .shows(layouts::_dlgAsk4::LAYOUT));
//   }
//
// (the registrar named after its class: a unity build compiles several .cpp files of a folder
// as one unit, where two registrars of one name would clash), so that the code that opens a
// class finds it by name without including it: the shell opens "WINNOTES" through the window
// master, the exit asks "DLGEXITBACKUP", whatever library defines them (the Qt libraries are
// linked whole, see the top CMakeLists.txt). Registrars and openers write each name from
// app/window_names.h. A name nobody registered is a window this version does not have.
//
// An entry also says which layout and menus the class shows and whether its event chain answers
// a name, so that one test checks every resource against its class without opening anything.
#pragma once

#include <any>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/runtime_error.h"

// Where a class's unanswered events go: a child window falls back to the shell, a dialog and
// the shell itself to nothing.
enum class WindowKind { Window, Dialog, Shell };

// Names are texts of static storage: literals, or the constants of the resource headers.
struct WindowClassInfo {
  WindowClassInfo() = default;
  WindowClassInfo(std::string_view className, WindowKind classKind, bool (*chain)(std::string_view))
      : name(className), kind(classKind), answers(chain) {}
  // The entry of class T, whose static answers walks its dispatch tables.
  template <class T>
  static WindowClassInfo of(std::string_view className, WindowKind classKind) {
    return WindowClassInfo(className, classKind, &T::answers);
  }
  WindowClassInfo& shows(std::string_view layoutName) {
    layout = layoutName;
    return *this;
  }
  WindowClassInfo& runs(std::string_view menuName) {
    menus.push_back(menuName);
    return *this;
  }
  WindowClassInfo& opens(std::any how) {
    opener = std::move(how);
    return *this;
  }

  std::string_view name;  // "WINNOTES", "DLGEXITBACKUP"
  WindowKind kind = WindowKind::Window;
  std::string_view layout;              // the layout it is built from; "" when none
  std::vector<std::string_view> menus;  // the menus whose items it runs
  // Whether the class's event chain (its tables and its bases') knows an event, without an
  // object (gui::EventTarget::answers).
  bool (*answers)(std::string_view event) = nullptr;
  // How callers open it, of the type they ask for: a WindowClass for the window master, or the
  // std::function the caller names (QIVSHELLWINDOW::ToolkitClass, ...); empty when nobody opens
  // it by name.
  std::any opener;
};

class WindowRegistry {
 public:
  // The class of that name (case-insensitive); nullptr when none registered.
  static const WindowClassInfo* find(std::string_view name);
  // Every registered class, by name.
  static std::vector<const WindowClassInfo*> all();
  // The registered shell class; nullptr when none.
  static const WindowClassInfo* shell();

  // The opener of the class, when it registered one of type F; nullptr when the class is not
  // registered or registered no opener. One of another type is a fault of the program and
  // raises runtime::RuntimeError.
  template <class F>
  static const F* opener(std::string_view name) {
    const WindowClassInfo* info = find(name);
    if (!info || !info->opener.has_value()) return nullptr;
    if (const F* f = std::any_cast<F>(&info->opener)) return f;
    openerMismatch(info->name);
  }

  // Whether the class's chain answers the event: its own tables, then for a child window the
  // shell's. False for an unknown class.
  static bool answers(std::string_view name, std::string_view event);

 private:
  friend class WindowRegistrar;
  [[noreturn]] static void openerMismatch(std::string_view name);
  // Adds or replaces; answers the entry replaced (empty name when none).
  static WindowClassInfo put(WindowClassInfo info);
  static void remove(std::string_view name);
};

// Registers a class for as long as it lives: a static one for the life of the program, a local
// one (tests) until the end of its scope, when the class registered before it comes back.
class WindowRegistrar {
 public:
  explicit WindowRegistrar(WindowClassInfo info);
  ~WindowRegistrar();
  WindowRegistrar(const WindowRegistrar&) = delete;
  WindowRegistrar& operator=(const WindowRegistrar&) = delete;

 private:
  std::string_view name_;
  WindowClassInfo previous_;
};
