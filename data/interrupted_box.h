// What the finishing of interrupted copies and swaps tells the user: one box, and the same
// text in the error log.
#pragma once

#include <string>
#include <vector>

namespace data {

class DataApp;

// The box's text for what finishInterrupted said: "INTERRUPTED BACKUP" (or, when a line tells of
// no backup but of a rebuild's swap or clone, "INTERRUPTED WORK") and each line; "" when lines
// is empty.
std::string interruptedBoxText(const std::vector<std::string>& lines);

// Tells the user what finishInterrupted did (one box, and the error log), nothing when lines is
// empty.
void tellFinishedCopies(const std::vector<std::string>& lines, DataApp* app);

}  // namespace data
