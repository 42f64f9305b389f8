// The program's launcher in the user's desktop menu: a desktop entry in
// $XDG_DATA_HOME/applications/ with its icon in the user's hicolor icon theme, each named after
// the launcher's id. Paths in Exec lines are quoted by the desktop-entry rules, so a folder with
// blanks, quotes, "$", "%" or backslashes starts the program it names and nothing else.
#pragma once

#include <string>
#include <vector>

namespace sys {

// The user's data folder: $XDG_DATA_HOME, else $HOME/.local/share, ending with "/"; "" when
// neither is known.
std::string dataHome();

struct DesktopLauncher {
  // One entry of the launcher's menu: it runs the program with the arguments.
  struct Action {
    std::string id;  // letters, digits and "-"
    std::string name;
    std::vector<std::string> arguments;
  };

  std::string id;        // the file's and the icon's name: "Maker-Program"
  std::string name;      // what the menu shows
  std::string comment;   // its tooltip
  std::string program;   // the program's file
  std::string iconFile;  // a PNG of iconSize pixels square to install as the icon; "": none
  int iconSize = 32;
  std::vector<Action> actions;

  // The entry's file and the installed icon's file, below the data folder.
  std::string entryPath() const;
  std::string iconPath() const;
  // The entry's text: the [Desktop Entry] group, then one group per action.
  std::string entryText() const;

  // Installs the icon (when one is given), then the entry, each replacing an older one whole.
  // 0, or the errno of the step that failed.
  int install() const;
  // Removes the entry and the icon; removed gets each file that was there and went. 0, or the
  // errno of a file that stayed.
  int remove(std::vector<std::string>* removed = nullptr) const;
};

// One argument of an Exec line: always quoted, with '"', '`', '$' and '\' escaped, '%' doubled,
// then written by the rules of a string value (so a backslash stands as four).
std::string desktopExecArgument(const std::string& argument);

}  // namespace sys
