/*
 * Holds a map from upper-case class names to entries that registrars add and take away. Look-ups
 * hand out pointers into that map, so a pointer lasts only while its entry stays registered.
 * Replacing an entry hands the old one to the new registrar, which puts it back when it ends.
 */
#include "app/window_registry.h"

#include <map>

#include "platform/runtime/text_basics.h"

namespace {

std::string keyOf(std::string_view name) { return text::upper(name); }

// Filled by static registrars before main: built on first use, so that it exists for the first.
std::map<std::string, WindowClassInfo>& classes() {
  static std::map<std::string, WindowClassInfo> map;
  return map;
}

}  // namespace

const WindowClassInfo* WindowRegistry::find(std::string_view name) {
  const auto it = classes().find(keyOf(name));
  return it == classes().end() ? nullptr : &it->second;
}

std::vector<const WindowClassInfo*> WindowRegistry::all() {
  std::vector<const WindowClassInfo*> list;
  for (const auto& [key, info] : classes()) list.push_back(&info);
  return list;
}

const WindowClassInfo* WindowRegistry::shell() {
  // The map is walked in key order, so with several shells registered the first by name is the
  // answer.
  for (const auto& [key, info] : classes())
    if (info.kind == WindowKind::Shell) return &info;
  return nullptr;
}

bool WindowRegistry::answers(std::string_view name, std::string_view event) {
  const WindowClassInfo* info = find(name);
  if (!info) return false;
  if (info->answers && info->answers(event)) return true;
  if (info->kind != WindowKind::Window) return false;
  const WindowClassInfo* next = shell();
  return next && next->answers && next->answers(event);
}

void WindowRegistry::openerMismatch(std::string_view name) {
  throw runtime::RuntimeError(runtime::GenCode::DataType, "Window class " + std::string(name) +
                                                              " is opened with another signature than it registered")
      .setOperation("WindowRegistry");
}

WindowClassInfo WindowRegistry::put(WindowClassInfo info) {
  // A new key first gets a default entry, whose empty name tells the registrar that nothing was
  // replaced.
  WindowClassInfo& slot = classes()[keyOf(info.name)];
  WindowClassInfo previous = std::move(slot);
  slot = std::move(info);
  return previous;
}

void WindowRegistry::remove(std::string_view name) { classes().erase(keyOf(name)); }

WindowRegistrar::WindowRegistrar(WindowClassInfo info)
    : name_(info.name), previous_(WindowRegistry::put(std::move(info))) {}

// Registrars of the same name must end in reverse order of their creation, or an outdated entry
// comes back.
WindowRegistrar::~WindowRegistrar() {
  if (previous_.name.empty()) WindowRegistry::remove(name_);
  else WindowRegistry::put(std::move(previous_));
}
