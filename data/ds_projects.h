// DS_PROJECTS: the server of the projects table Projects.dbf in the data folder. A project is a
// named group of notes that the user opens together.
//
// Row: PROJNAME C 24 (the project's name), NOTECODE C 7. Orders: "ProjName" (upper-cased
// PROJNAME), "NoteCode" (NOTECODE + the first five characters of the upper-cased PROJNAME, the
// default) and "Deleted". A project has its own row with an empty NOTECODE and one row per
// member note, whose NOTECODE is the key of the note's detail window ("N" + the six-digit note
// code). Rows are addressed by the project key (FORMAT), so names that differ only in case or
// in leading and trailing blanks are one project. "<NONE>" heads the project list and stands
// for no project; it is never stored.
//
// The application keeps the one server open for its whole run, on a table opened exclusively,
// so no operation takes a lock.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "data/kelserver.h"
#include "core/window_keys.h"

namespace data {

class DS_PROJECTS : public KELSERVER {
 public:
  static constexpr const char* NONE_NAME = "<NONE>";
  // Keys of the query view and of the new-note window: open windows, never project members.
  static constexpr const char* KEY_QUERY = windowkeys::N_QUERY;
  static constexpr const char* KEY_ADDNEW = windowkeys::N_ADDNEW;
  // Modes of INSERTGROUP.
  static constexpr int MODE_INSERT = 1;
  static constexpr int MODE_DEFINE = 2;

  // Opens the runtime's default folder (the data folder) + "Projects.dbf" whatever file is
  // given, exclusively unless shared is true, labelled "DS_PROJECTS", with the default order
  // "NoteCode".
  explicit DS_PROJECTS(const std::string& file = "", std::optional<bool> shared = std::nullopt, bool readOnly = false,
                       const std::string& driver = "");
  ~DS_PROJECTS() override;
  // Also orders the table as the construction does once it opens.
  bool OPENIFFREE() override;

  static std::string fileName();

  // ---- typed operations of this class, in slot order ----
  // The NOTECODE values of the project of the key (callers pass FORMAT(name)), in table order;
  // the project's own row is not listed.
  virtual std::vector<std::string> NOTESASARRAY(const std::string& key);
  // The PROJNAME values, as stored, of the rows whose NOTECODE is the note key.
  virtual std::vector<std::string> NOTEPROJECTS(const std::string& noteKey);
  // "<NONE>" followed by the project names, trimmed, in the order of their upper-cased form.
  virtual std::vector<std::string> PROJECTSASARRAY();
  // Deletes the project's rows: all of them when codes is empty, else those whose NOTECODE is
  // listed (the project's own row is never among those). False when a delete failed.
  virtual bool DELETEGROUP(const std::string& name, const std::vector<std::string>& codes = {});
  // Gives every row of the old project the new name; answers the number of rows renamed. A
  // blank new name, or "<NONE>", renames nothing.
  virtual long RENAMEGROUP(const std::string& oldName, const std::string& newName);
  // MODE_INSERT adds a row for each listed note key that the project does not hold yet;
  // MODE_DEFINE makes an existing project hold exactly the listed note keys (its own row goes).
  // "N_QUERY", "N_ADDNEW" and blank entries are no note keys. Answers the number of rows added,
  // or -1 when nothing was written because no note key was listed, the project to define does
  // not exist, the name is blank or "<NONE>", or the mode is unknown.
  virtual long INSERTGROUP(const std::string& name, const std::vector<std::string>& codes, int mode);
  // The project key of a name: without leading blanks, upper-cased, padded or cut to the width
  // of PROJNAME.
  virtual std::string FORMAT(const std::string& name);
  // Whether a project of the name's key is stored (a name that differs only in case, in leading
  // blanks or after the width of PROJNAME is the same project). Order and record stay.
  bool projectExists(const std::string& name);

 private:
  // The row numbers of the project of the key, in the order "ProjName" (which must be active).
  std::vector<uint32_t> projectRows(const std::string& key);
  std::size_t nameWidth();
};

}  // namespace data
