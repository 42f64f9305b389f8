/*
 * Builds the text of a desktop entry and puts it, with its icon, below the user's data folder.
 * install and remove work out the same two paths from id and iconSize, so a launcher must be
 * removed with the values it was installed with. Every path starts from dataHome, and an empty
 * answer there stops both before they touch a file.
 */
#include "platform/system/desktop_entry.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/system/file_system.h"

namespace sys {
namespace {

// A value of the entry's string type: backslash, tab and line ends escaped.
std::string entryValue(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out;
}

std::string execLine(const std::string& program, const std::vector<std::string>& arguments) {
  std::string line = desktopExecArgument(program);
  for (const std::string& argument : arguments) line += " " + desktopExecArgument(argument);
  return line;
}

// The path must hold a "/"; those built on a non-empty dataHome do. Folders that exist already are
// no error.
int createParentFolders(const std::string& path) {
  std::error_code error;
  std::filesystem::create_directories(path.substr(0, path.rfind('/')), error);
  return error ? error.value() : 0;
}

int writeWithFolders(const std::string& path, const std::string& bytes) {
  if (const int error = createParentFolders(path); error != 0) return error;
  return writeFileAtomic(path, bytes);
}

}  // namespace

std::string dataHome() {
  std::string base;
  // A variable that is set but empty counts as unset.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) {
    base = data;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.local/share";
  }
  if (!base.empty() && base.back() != '/') base += '/';
  return base;
}

std::string desktopExecArgument(const std::string& argument) {
  std::string quoted = "\"";
  for (char c : argument) {
    // The quoting comes first and entryValue escapes its backslashes afterwards: a$b becomes
    // "a\$b", then "a\\$b" in the file. A reader undoes the two layers in the opposite order.
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  return entryValue(quoted + "\"");
}

std::string DesktopLauncher::entryPath() const { return dataHome() + "applications/" + id + ".desktop"; }

std::string DesktopLauncher::iconPath() const {
  const std::string size = std::to_string(iconSize);
  return dataHome() + "icons/hicolor/" + size + "x" + size + "/apps/" + id + ".png";
}

std::string DesktopLauncher::entryText() const {
  std::string text =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Version=1.4\n"
      "Name=" +
      entryValue(name) + "\n";
  if (!comment.empty()) text += "Comment=" + entryValue(comment) + "\n";
  text += "Exec=" + execLine(program, {}) + "\n";
  // The icon is named by id alone, without folder or extension, so that the theme lookup finds the
  // file iconPath names.
  if (!iconFile.empty()) text += "Icon=" + entryValue(id) + "\n";
  text +=
      "Terminal=false\n"
      "Categories=Office;\n";
  if (!actions.empty()) {
    text += "Actions=";
    // Each id listed here must match the heading of its group below, or the menu cannot find the
    // action.
    for (const Action& action : actions) text += action.id + ";";
    text += "\n";
  }
  for (const Action& action : actions)
    text += "\n[Desktop Action " + action.id +
            "]\n"
            "Name=" +
            entryValue(action.name) +
            "\n"
            "Exec=" +
            execLine(program, action.arguments) + "\n";
  return text;
}

int DesktopLauncher::install() const {
  if (dataHome().empty()) return ENOENT;
  if (!iconFile.empty()) {
    // Asked before any folder is made: a missing icon leaves nothing behind.
    if (!fileExists(iconFile)) return ENOENT;
    if (const int error = createParentFolders(iconPath()); error != 0) return error;
    if (const int error = copyFileReplacing(iconFile, iconPath()); error != 0) return error;
  }
  // The entry is written last, so a failed icon copy leaves no new entry that names it.
  return writeWithFolders(entryPath(), entryText());
}

int DesktopLauncher::remove(std::vector<std::string>* removed) const {
  if (dataHome().empty()) return 0;
  int failure = 0;
  // A failure does not end the loop: the other file is still tried, and the first error is the one
  // answered. A file that is not there counts as success.
  for (const std::string& path : {entryPath(), iconPath()}) {
    if (!fileExists(path)) continue;
    const int error = removeFile(resolvePath(path));
    if (error == 0) {
      if (removed) removed->push_back(path);
    } else if (failure == 0) {
      failure = error;
    }
  }
  return failure;
}

}  // namespace sys
