// INSTALL: the installation check that every start runs before the tables are declared. Its
// answer decides whether start-up goes on.
//
// The program is delivered as a program folder that may be read-only; the installation root,
// below which the data, system, error, backup and other folders lie, is a user-writable folder
// that the settings store names ("InstallRoot" in ID\NAME\AppData). A start whose settings store
// names no installation root lays out the default root ($XDG_DATA_HOME/QuorvaSoftwareSystems/
// <NAME>/, ~/.local/share/... without XDG_DATA_HOME) and records it with the installation
// values a new installation starts with, so that the first start of a fresh machine simply
// works. A start with the command-line word UNINSTALL ends start-up: removing an installation is
// not available in this version, and the user is told so.
#pragma once

#include <string>

#include "core/app_interface.h"

class INSTALL {
 public:
  // INIT: the application object and its short name ("QIV"); reads the recorded root.
  INSTALL(core::AppInterface& app, const std::string& name);

  // Makes the installation ready and answers whether start-up may go on.
  bool ISINSTALLED();

  // The installation root a new installation gets, ending with "/".
  static std::string defaultInstallRoot(const std::string& name);
  // Makes ISINSTALLED the check the application identity runs at start-up. Done once before
  // the program starts (install.cpp); tests that replaced the check put it back with it.
  static void activate();

  std::string INSTALLROOT;  // the recorded root, ending with "/"; "" when none is recorded
  bool INSTALLOK = false;
  bool INSTALLMODE = true;  // false: the start asked for an uninstall
  std::string REGSECTION;   // ID\NAME\AppData

 private:
  // Records a new installation in root and creates the root; false (after an error box) when
  // the folder cannot be had.
  bool SETUPDEFAULT(const std::string& root);

  core::AppInterface& app_;
  std::string name_;
  std::string id_;
};
