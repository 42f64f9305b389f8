/*
 * Loads a user's display settings from the settings store into plain fields, seeding the section
 * with defaults first when it has none. The constructor writes the defaults, then reads each
 * setting back from the store. Some defaults are paths worked out from the running program's
 * folder, so they are fixed when the section is seeded. The delivery folder is separate: one
 * override shared by the whole process, which the constructor does not consult.
 */
#include "data/appuser.h"

#include <filesystem>
#include <limits>
#include <system_error>

#include "core/kelregistry.h"
#include "core/string_functions.h"
#include "platform/system/file_system.h"
#include "platform/system/process_arguments.h"

namespace data {
namespace {

// The number a stored text starts with, as the runtime reads numbers: leading blanks skipped,
// digits up to the first other character, nothing gives 0; kept within 0..65535.
uint16_t wordOf(const std::string& text) {
  // Examples: "  +12 min" gives 12, "-5" gives 0 because the minus sign is no digit, and "70000"
  // gives 65535.
  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string::npos) return 0;
  if (text[i] == '+') ++i;
  uint32_t number = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    number = number * 10 + static_cast<uint32_t>(text[i] - '0');
    // Checked after each digit, so number is at most 65535 before the next multiplication and
    // 655359 after it, which uint32_t holds.
    if (number > std::numeric_limits<uint16_t>::max()) return std::numeric_limits<uint16_t>::max();
  }
  return static_cast<uint16_t>(number);
}

}  // namespace

std::string APPUSER::programFolder() {
  const std::string program = sys::ProcessArguments::programFile();
  // Without this return an unknown program would give "/", the root folder; callers test for the
  // empty text instead.
  if (program.empty()) return {};
  std::string folder = std::filesystem::path(program).parent_path().string();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

namespace {
std::string& appuserDeliveryOverride() {
  static std::string folder;
  return folder;
}
}  // namespace

std::string APPUSER::deliveryFolder() {
  const std::string& named = appuserDeliveryOverride();
  if (named.empty()) return programFolder();
  return named.back() == '/' ? named : named + "/";
}

void APPUSER::setDeliveryFolder(const std::string& folder) { appuserDeliveryOverride() = folder; }

std::string APPUSER::cursorsFolder() {
  const std::string program = programFolder();
  // An empty program folder stays empty, so the search is skipped rather than run in a "Cursors/"
  // relative to the working folder.
  return program.empty() ? std::string() : program + "Cursors/";
}

std::string APPUSER::CURSORFILEINIT() { return CURSORFILEINIT(cursorsFolder()); }

std::string APPUSER::CURSORFILEINIT(const std::string& folder) {
  if (folder.empty()) return {};
  // The order is the preference: the first file that exists wins.
  for (const char* suffix : {"s", "2", "3"}) {
    const std::string path = folder + "Hourgla" + suffix + ".ani";
    if (sys::fileExists(path)) return sys::resolvePath(path);
  }
  return {};
}

std::vector<std::pair<std::string, std::string>> APPUSER::defaults(const std::string& name) {
  // "Beep" must stay in this list, as the constructor takes its presence to mean that the section
  // is seeded.
  return {{"Beep", "1"},
          {"StatusBarOpen", "1"},
          {"StatusBarTimeOut", "10"},
          {"DisplayTime", "1"},
          {"DisplayKeyboard", "1"},
          {"DisplayMemory", "1"},
          {"ShellSize", "Z_0_0_0_0"},
          {"ShellBitmap", programFolder() + "media/" + name + ".BMP2!"},
          {"Flat97Toolbar", "1"},
          {"ActionPointer", CURSORFILEINIT()},
          {"ZoomFontSize", "10"},
          {"OutputExt", ".txt"},
          {"EnableMsg24", "1"},
          {"EnableSound", "1"},
          {"NotesBrushType", "C"},
          {"BrowserStyle", "0"},
          {"ColorMode", "0"}};
}

APPUSER::APPUSER(const std::string& section, const std::string& name) : section_(section) {
  // Only "Beep" is tested: a stored "0" counts as present, and another setting missing beside it
  // is not filled in.
  KELREGISTRY registry;
  // One change of the store writes them all, so a user's section is never left half seeded.
  if (registry.GETSTRING(section, "Beep").empty()) registry.writeStrings(section, defaults(name));

  BEEP = REGLOGIC(registry.GETSTRING(section, "Beep"));
  STATUSBAROPEN = REGLOGIC(registry.GETSTRING(section, "StatusBarOpen"));
  STATUSBARTIMEOUT = wordOf(registry.GETSTRING(section, "StatusBarTimeOut"));
  DISPLAYTIME = REGLOGIC(registry.GETSTRING(section, "DisplayTime"));
  DISPLAYKEYBOARD = REGLOGIC(registry.GETSTRING(section, "DisplayKeyboard"));
  DISPLAYMEMORY = REGLOGIC(registry.GETSTRING(section, "DisplayMemory"));
  SHELLSIZE = registry.GETSTRING(section, "ShellSize");
  SHELLBITMAP = registry.GETSTRING(section, "ShellBitmap");
  FLAT97TOOLBAR = REGLOGIC(registry.GETSTRING(section, "Flat97Toolbar"));
  ACTIONPOINTER = registry.GETSTRING(section, "ActionPointer");
}

}  // namespace data
