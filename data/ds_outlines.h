// DS_OUTLINES: the server of the outliner's tree table Outlines.dbf in the data folder, and the
// meaning of the tree-table fields that the outline and quick-list tables share:
//
//   PARENT C 7   the CHILD of the parent node; "!!!ROOT" for a top-level node
//   CHILD  C 7   the node's name: a level character ("0" top level, "1" to "9" deeper levels,
//                "X" a note node) followed by a six-character code
//   CARGO  C 10  extra key text; a note node's is "N" + the note's code
//   ISELECT, IOVERLAY N 2   image and overlay image numbers
//   ISTATE N 2   state image: 1 alert, 2 warning
//   STYLE  N 2   bits: 1 disabled, 2 bold, 4 expanded
//   TITLE  C 80  the node's label
//
// A new node's code comes from the record-code counter named after its level character. The
// orders are "Parent" (PARENT + CHILD) and "Deleted".
#pragma once

#include <optional>
#include <string>

#include "data/kelserver.h"

namespace data {

// The field meanings above as names, for every server of a tree table.
namespace tree {

inline constexpr const char* ROOT_PARENT = "!!!ROOT";
inline constexpr char LEVEL_TOP = '0';
inline constexpr char LEVEL_NOTE = 'X';

inline constexpr int STYLE_DISABLED = 1;
inline constexpr int STYLE_BOLD = 2;
inline constexpr int STYLE_EXPANDED = 4;

inline constexpr int STATE_ALERT = 1;
inline constexpr int STATE_WARNING = 2;

// Whether the character names a node level: "0" to "9" or "X".
bool isLevel(char level);
// Whether CHILD names a note node (level character "X").
bool isNoteNode(const std::string& child);
// The CARGO of the note node of a note code: "N" + the code.
std::string noteCargo(const std::string& noteCode);
// The note code a note node's CARGO names; "" when the cargo names no note.
std::string noteCodeOfCargo(const std::string& cargo);
// A new CHILD for a node of the level: the level character followed by the next code of that
// level's counter, never a CHILD the tree table (when given) holds already. "" when the level
// is not one or the counter could not give a code.
std::string newChild(char level, KELSERVER* tree = nullptr);

}  // namespace tree

class DS_OUTLINES : public KELSERVER {
 public:
  // Opens the runtime's default folder (the data folder) + "Outlines.dbf" whatever folder is
  // given, labelled "DS_OUTLINES", with the default order "Parent". shared: nullopt follows the
  // runtime's exclusive setting.
  explicit DS_OUTLINES(const std::string& folder = "", std::optional<bool> shared = std::nullopt,
                       bool readOnly = false, const std::string& driver = "");
  ~DS_OUTLINES() override;

  // The table's file name in the data folder.
  static std::string fileName();
};

}  // namespace data
