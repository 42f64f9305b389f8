// What the grid's source files (keldatabrowser*.cpp) share; nothing else includes it.
#pragma once

#include <QTableView>

class KELDATACOLUMN;

namespace browsegrid {

// Whether the column is the tag marks' column, which editing and the cursor pass over.
bool isMarkedColumn(const KELDATACOLUMN* column);

// At the end of its rows Qt lays the last row on the view's bottom edge and cuts the top one;
// the rows stay on whole-row positions instead (the last row whole, room below it).
void wholeRowsAtEnd(QTableView& view);

}  // namespace browsegrid
