// The topics file and the printed topics list, as the topics window writes them from the code
// table without a window of its own.
//
// Topics file (every line ends CR LF, the table's bytes written unchanged):
//   *** QIV Scrivlane Topics ExportFile ***
//   File ID: <the application's 19-character file ID> (Do NOT Remove!)
//   (an empty line)
//   one topic a line: SYSDESC as stored, 40 characters padded with blanks, in the order
//   "TypeDesc" (by upper-cased description); a blank description gives no line.
// An import reads on from the third line (DS_SYSTABLES::FILEINSERT) once the second line holds
// the file ID at its characters 10 to 28.
//
// Printed list: a title, a row of "=" as long as it, an empty line, then one line per entry of
// the type in the order "SortDesc" (the sort groups Top to Bottom, each by upper-cased
// description): SYSDESC as stored, or in developer mode SYSCODE, 3 blanks, SYSMARK, 2 blanks,
// SYSSORT, 1 blank, SYSDESC; a line of blanks only is left out.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class KELFILESPEC;

namespace data {

class DS_SYSTABLES;

namespace topicsfile {

inline constexpr const char* HEADER = "*** QIV Scrivlane Topics ExportFile ***";
// The default file name of an export.
inline constexpr const char* DEFAULTNAME = "XPT_ExportTopics.txt";

// "File ID: " + fileId + " (Do NOT Remove!)".
std::string idLine(const std::string& fileId);
// Whether a file's second line carries the file ID at its characters 10 to 28.
bool carriesId(const std::string& line, const std::string& fileId);
// Writes the whole file into the open file object: the two header lines, the empty line and
// one line per entry of the type. The server's record, order, scope and notifications are as
// they were afterwards. Answers the number of entries written.
std::size_t write(DS_SYSTABLES& table, KELFILESPEC& file, const std::string& type, const std::string& fileId);

// The printed list of the type's entries under the title (the lines without their line ends).
// The server ends in the order and scope it had, on the first entry of the type in print order.
std::vector<std::string> listLines(DS_SYSTABLES& table, const std::string& type, bool developer,
                                   const std::string& title);

}  // namespace topicsfile
}  // namespace data
