#include "data/data_app.h"

#include <array>

namespace data {
namespace {

// Stands in while no application object runs (tools, start-up, tests without a double), so
// the table services never have to check for one.
QuietDataApp quietApp;
DataApp* current = nullptr;

constexpr std::array<const char*, 16> kFrameworkTexts{
    "doing something weird",     "accessing PTR Code",  "tagging records",  "importing records",
    "exporting records",         "archiving records",   "deleting records", "resetting On-line status",
    "resetting Netlocks status", "blanking net record", "logging on",       "logging off",
    "writing Profile",           "entering data",       "updating data",    "setting up group action"};

constexpr std::array<const char*, 10> kApplicationTexts{
    "deleting expired Notes", "defragmenting File", "printing Outline", "updating Note Topics",
    "reporting Topics usage", "updating Outline",   "merging Topics",   "removing a Topic",
    "date stamping a Note",   "encrypting a Note"};

}  // namespace

DataApp& dataApp() { return current ? *current : quietApp; }

DataApp* setDataApp(DataApp* app) {
  DataApp* previous = current;
  current = app;
  return previous;
}

std::string frameworkActivityText(int32_t code) {
  if (code == 0) return "<Developer activity>";
  if (code < 0) {
    const int64_t n = -static_cast<int64_t>(code);
    return n <= static_cast<int64_t>(kFrameworkTexts.size()) ? kFrameworkTexts[n - 1] : "";
  }
  // The application's list belongs to the notes application; the stand-ins know it so that
  // lock messages read the same before the application object exists.
  return code <= static_cast<int32_t>(kApplicationTexts.size()) ? kApplicationTexts[code - 1] : "";
}

}  // namespace data
