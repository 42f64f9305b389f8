// PARAMSWINDOW: the window-opening record. The caller fills it, and the window master, the
// placement and the new window each read it once. Keys are text; the window type is the
// key's first character ("N" note and query windows, "T" topics, "L" quick lists,
// "P" projects, "R" report windows).
//
// Geometry follows the framework's convention: sizes in pixels, origins measured from the
// bottom-left corner of the shell's canvas, y growing upwards.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QPoint>
#include <QSize>

class PARAMSWINDOW {
 public:
  // INIT: the window type code; SHOW starts true, everything else at its default.
  explicit PARAMSWINDOW(std::string type) : PTRID(std::move(type)) {}

  std::string PTRID;                   // window type code, the key's first character
  std::string WINID;                   // the key under which the window is registered
  std::optional<QPoint> ORIGIN;        // explicit origin: wins over every placement rule
  uint16_t ORIGINX = 0;                // preferred x (origin types 0, 2 and 5)
  uint16_t ORIGINY = 0;                // kept beside ORIGINX; nothing reads it
  uint16_t ORIGINTYPE = 0;             // placement rule 0 to 6 (SIZEORIGIN)
  bool TAGGED = false;                 // handed to an already-open window that offers TAGREFRESH
  std::vector<std::string> DATAARRAY;  // the lines handed to a report window
  uint32_t MENUID = 0;                 // shell menu item whose toolbar button stays pressed; 0 none
  std::optional<QSize> SIZE;           // size to give the window; none keeps the window's own
  bool SHOW = true;                    // show, place and focus the new window
  bool AUTOOPEN = false;               // the window finds its record from the key itself
  uint32_t RECNO = 0;                  // record the window positions on when it does not look it up
};
