// The application identity: the five texts that name the running application, the captions
// made from them, the developer-system flag, and the layout of the settings sections in which
// the application keeps its installation values ("AppData", "AppData\MRU") and each user's
// options ("UserData\" + user code), below ID + "\" + NAME in the settings store's default
// subtree. One object per process, made by the application object at start-up.
//
// Every value read or written here is text; logical values are stored as "1" and "0". A read
// by REGISTRYGET answers "<Unknown>" for a missing or blank value and leaves that placeholder in
// the store, so a first read of a user's options creates the user's section; the caller puts its
// own default in place of "<Unknown>". The program's own looks at its options read as stored
// (storedAppValues, storedUserValues), which write nothing: a placeholder left in the store
// by a run that ended without its exit would be read back as a value. Raw reads of the store
// (KELREGISTRY::GETSTRING) never take the placeholder for a value.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/app_interface.h"
#include "core/kel.h"

class SYSID {
 public:
  using Pairs = std::vector<std::pair<std::string, std::string>>;

  // The installation check that ISSETUPIIF asks: the installer of the application, made for
  // the application object and name, answering whether start-up may go on. The setup layer
  // provides it when the application starts.
  using Installer = std::function<bool(core::AppInterface& app, const std::string& name)>;
  static void setInstaller(Installer installer);

  // INIT. The developer-system flag is decided here, once: a file named "developer" in the
  // settings folder marks a developer's machine.
  SYSID(const std::string& id, const std::string& name, const std::string& title, const std::string& description,
        const std::string& version);
  virtual ~SYSID() = default;

  // Runs the installer's check; TRUE when start-up may go on (also when no installer is set).
  virtual bool ISSETUPIIF(core::AppInterface& app, const std::string& name);
  // USERSECTION := "UserData\" + the code, untrimmed.
  virtual void USERSECTIONSETUP(const std::string& userCode);
  // One text per name from ID\NAME\section, "<Unknown>" for a missing or blank value (which is
  // also written there); no names: no access at all.
  virtual std::vector<std::string> REGISTRYGET(const std::vector<std::string>& names, const std::string& section);
  virtual std::vector<std::string> REGISTRYAPPGET(const std::vector<std::string>& names);
  virtual std::vector<std::string> REGISTRYUSERGET(const std::vector<std::string>& names);
  // One text per name from ID\NAME\AppData as stored, "" for a missing or blank value (or the
  // placeholder); writes nothing, so a look leaves no placeholder behind where an option holds
  // a place or a path.
  std::vector<std::string> storedAppValues(const std::vector<std::string>& names) const;
  // The same from the user's section (USERSECTION).
  std::vector<std::string> storedUserValues(const std::vector<std::string>& names) const;
  // Writes each {name, text} pair into ID\NAME\section, creating the key when needed, all in
  // one change. Answers whether they are stored (no pairs: true); a failed write has been told
  // to the user, so a caller only keeps from saying that they were.
  virtual bool REGISTRYSET(const Pairs& pairs, const std::string& section);
  virtual bool REGISTRYAPPSET(const Pairs& pairs);
  virtual bool REGISTRYUSERSET(const Pairs& pairs);
  // Seeds defaults: when the FIRST pair's value is missing or empty the whole list is
  // written, otherwise nothing. An empty list writes nothing.
  virtual void REGISTRYAPPSETINIT(const Pairs& pairs);
  virtual void REGISTRYUSERSETINIT(const Pairs& pairs, const std::string& section);
  // TRUE when the name is empty or its value in ID\NAME\section is missing or empty (or the
  // "<Unknown>" placeholder); writes nothing.
  virtual bool REGISTRYINIT(const std::string& name, const std::string& section);
  // NAME + " " + TITLE; the flag does not change the text.
  virtual std::string NAMETITLE(bool flag = false) const;
  // NAME + " " + TITLE + " - " + DESC.
  virtual std::string NAMETITLEDESC(bool flag = false) const;

  const std::string& ID() const { return id_; }
  const std::string& NAME() const { return name_; }
  const std::string& VERSION() const { return version_; }
  const std::string& TITLE() const { return title_; }
  const std::string& DESC() const { return desc_; }
  const std::string& USERSECTION() const { return userSection_; }

  bool KELSYSTEM = false;
  ::KEL KEL;

 private:
  std::string sectionPath(const std::string& section) const;
  std::vector<std::string> storedValues(const std::vector<std::string>& names, const std::string& section) const;

  std::string id_;
  std::string name_;
  std::string version_;
  std::string title_;
  std::string desc_;
  std::string userSection_;
};
