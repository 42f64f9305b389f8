// The uninstall path of INSTALL: confirmation, the settings, the launcher and the folders now,
// and a finishing script for the files that remain.
#include <filesystem>

#include "app/msgbox.h"
#include "core/kelpathspec.h"
#include "core/kelregistry.h"
#include "platform/runtime/text_basics.h"
#include "platform/system/desktop_entry.h"
#include "platform/system/file_system.h"
#include "tools/dlguninstall.h"
#include "tools/install.h"

namespace {

// A word for the shell: in single quotes, each quote written as '\'' so that nothing in a file
// name (blanks, quotes, "$", "`", ";") is read as a command.
std::string removeShellQuoted(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') quoted += "'\\''";
    else quoted += c;
  }
  return quoted + "'";
}

}  // namespace

void INSTALL::SETDOWN() {
  int result = 0;
  {
    DLGUNINSTALL dialog(nullptr);
    result = dialog.showModal();
  }
  if (result != 1) {
    SETUPLOG.WRITELOG("\r\nUninstallation CANCELLED by User...", true);
    INSTALLOK = false;
    return;
  }
  SETUPLOG.WRITELOG("\r\nUninstallation Attempted on...", true);
  REMOVEMAP();
  // The launcher goes with the settings: it would start an installation that is no more.
  std::vector<std::string> removed;
  const int launcherError = launcher().remove(&removed);
  for (const std::string& file : removed) SETUPLOG.WRITELOG("File removed: " + file, false);
  if (launcherError != 0)
    SETUPLOG.WRITELOG("File Deletion Error for " + launcher().entryPath() + ": " + sys::errorText(launcherError), false);
  iifRead();
  ARRAYSFILL();

  bool written = false;
  if (REMOVEDIRS()) {
    written = REMOVEBATCH();
  } else {
    SETUPLOG.WRITELOG("Uninstall User Notice given: manually delete Folder.", false);
    MSGBOXOK("*** UNINSTALL ERROR ***\r\n\r\nApparently you are trying to remove an application that has NOT been "
             "properly installed!  Entries from the settings store have been correctly erased, but you must now " +
                 nameTitle() + " Folder " + "and all its files to remove the application." + "\r\n\r\n" +
                 "Thank you for reviewing " + nameTitle() + "!",
             std::string("APPLICATION UNINSTALL"));
  }
  if (written) {
    const std::string script = INSTALLROOT + FILEBATCHNAME;
    MSGBOXOK("STEP 1: Completed\r\n\r\nSTEP 2: You now need to Run (or doubleclick) the file " + script +
                 " to complete the process.  After that, you may manually delete the Folder " + INSTALLROOT + " " +
                 "along with " + FILEBATCHNAME + " and the Setup Log File." + "\r\n\r\n" + "Thank you for reviewing " +
                 nameTitle() + "!   " + "(Note: To run " + FILEBATCHNAME + ", type  sh " + removeShellQuoted(script) +
                 "  in a terminal window.)",
             std::string("APPLICATION UNINSTALL"));
  } else {
    SETUPLOG.WRITELOG("Uninstallation FAILED...", false);
    ERRBOX("Application NOT correctly uninstalled:  See " + text::upper(name_) + ".LOG File",
           std::string("APPLICATION UNINSTALL"));
  }
  INSTALLOK = false;
}

bool INSTALL::REMOVEMAP() {
  KELREGISTRY registry;
  const bool removed = registry.DELETECHAIN("SOFTWARE", "QuorvaSoftwareSystems", id_, name_, &SETUPLOG);
  if (!removed) ERRORMSG(10);
  return removed;
}

bool INSTALL::REMOVEDIRS() {
  // Without a recorded root the folders would be taken relative to wherever the program was
  // started: nothing is removed then.
  if (INSTALLROOT.empty()) return false;
  // The debug log is opened for each line and closed again, so no open file holds the error
  // folder here.
  bool all = true;
  for (const std::string& slot : DIRSARRAY) {
    if (slot.empty()) continue;
    KELPATHSPECLOG folder(INSTALLROOT + slot, SETUPLOG);
    if (!folder.DIRDELETE()) all = false;
  }
  return all;
}

std::string INSTALL::BATCHTEXT() const {
  std::vector<std::string> names;
  for (const char* extension : {".EXE", ".LOG", ".DOC", ".IIF", ".TXT", ".BAT", ".DAT", ".ICO", ".BMP"})
    names.push_back(name_ + extension);
  for (const std::string& entry : FILESARRAY)
    if (!entry.empty()) names.push_back(entry);
  names.push_back("UN" + name_ + ".bat");
  names.push_back("Demo" + name_ + ".ZIP");
  names.push_back(name_ + "Setup.ZIP");
  // The program's libraries are the system's: the script removes none of them.
  std::string text = "#!/bin/sh\n";
  for (const std::string& name : names) text += "rm -f -- " + removeShellQuoted(INSTALLROOT + name) + "\n";
  return text;
}

bool INSTALL::REMOVEBATCH() {
  const std::string script = INSTALLROOT + FILEBATCHNAME;
  if (sys::fileExists(script)) sys::removeFile(sys::resolvePath(script));
  if (sys::writeFileAtomic(script, BATCHTEXT()) != 0) return false;
  sys::setPermissions(script, 0755);
  return true;
}
