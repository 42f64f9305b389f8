#include "data/data_app.h"

#include <array>

namespace data {
namespace {

// Stands in while no application object runs (tools, start-up, tests without a double), so
// the table services never have to check for one.
class QuietDataApp final : public DataApp {
 public:
  bool NETWORK() const override { return false; }
  std::string NETMSGGET(int32_t code) const override { return frameworkActivityText(code); }
  void SIBMESSAGEWRITE(const std::string&, uint16_t) override {}
  void ERRBOX(const std::string&, bool, bool) override {}
  bool ERRLOGWRITE(const std::string&) override { return true; }
  bool ERRBOXBREAK(const std::string&) override { return true; }
  std::string SYSIDNAME() const override { return "QIV"; }
  std::string SYSIDNAMETITLE() const override { return "QIV"; }
  bool KELSYSTEM() const override { return false; }
  std::string SYSIDID() const override { return "KEL"; }
  std::string ASK4(const std::string&, const std::string&) override { return {}; }
  void SYSFILES(bool, bool, bool) override {}
  std::string PATHSYS() const override { return {}; }
  std::string PATHRPT() const override { return {}; }
  std::string PTRNEXTGET(const std::string&, const CodeHolder*) override { return "ERROR"; }
  std::vector<std::string> PTRRESERVEGET(const std::vector<std::pair<std::string, uint32_t>>&,
                                         const CodeHolder*) override {
    return {};
  }
  std::string STATIONID() const override { return "xx"; }
  std::string LOGGER() const override { return {}; }
  DS_SYSLOCKS* NETLOCKS() override { return nullptr; }
  void SIBDESTROY(const std::string&) override {}
  std::string PATHARC() const override { return {}; }
  DS_SYSTABLES* TABLES() override { return nullptr; }
  bool CONFIRMDELETIONS() const override { return true; }
  std::vector<std::pair<std::string, std::string>> ATTRIBUTESARRAY() const override { return {}; }
  std::vector<std::string> CATEGORYARRAY() const override { return {}; }
};

QuietDataApp quietApp;
DataApp* current = nullptr;

constexpr std::array<const char*, 16> kFrameworkTexts{
    "doing something weird",    "accessing PTR Code",     "tagging records",
    "importing records",        "exporting records",      "archiving records",
    "deleting records",         "resetting On-line status", "resetting Netlocks status",
    "blanking net record",      "logging on",             "logging off",
    "writing Profile",          "entering data",          "updating data",
    "setting up group action"};

constexpr std::array<const char*, 10> kApplicationTexts{
    "deleting expired Notes", "defragmenting File",     "printing Outline",
    "updating Note Topics",   "reporting Topics usage", "updating Outline",
    "merging Topics",         "removing a Topic",       "date stamping a Note",
    "encrypting a Note"};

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
