// Makes the tables a new installation starts with, for the delivery beside the program:
//   qiv_make_seed_tables <folder>        (QIV_SETTINGS_DIR must name a settings store of its own)
// The application's own table set-up lays out a scratch installation; then the note
// "#Readme First!" and a few sample notes linked to the topic "Test:Filter", the four note
// categories and the record-code counters past them are written through the table servers.
// The tables go into the folder by their bare names (the install-information file names them),
// the empty lock register last as "SysLocks.dbf". Nothing of the scratch installation stays.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "core/kelpathspec.h"
#include "core/kelregistry.h"
#include "data/data_app.h"
#include "data/datamaster.h"
#include "data/ds_syscodes.h"
#include "data/qivtables.h"
#include "platform/system/file_system.h"
#include "platform/table/dbserver.h"
#include "platform/table/work_areas.h"

namespace {

// The application as the table set-up sees it while the seed is made: no windows, no users, no
// network; errors are printed for the build's log.
class SeedApp final : public data::QuietDataApp {
 public:
  data::DATAMASTER* master = nullptr;

  void ERRBOX(const std::string& text, bool, bool) override { std::cerr << text << "\n"; }
  bool ERRLOGWRITE(const std::string& text) override {
    std::cerr << text << "\n";
    return true;
  }
  std::string SYSIDNAMETITLE() const override { return "QIV Scrivlane"; }
  std::string PATHSYS() const override { return master ? master->PATHSYS() : std::string(); }
  std::string PATHRPT() const override { return master ? master->PATHRPT() : std::string(); }
  std::string PATHARC() const override { return master ? master->PATHARC() : std::string(); }
};

using SeedRow = std::vector<std::pair<std::string, xbase::Value>>;

bool seedAppend(const std::string& file, const std::vector<SeedRow>& rows) {
  xbase::DBSERVER table(sys::resolvePath(file), false);
  if (!table.USED()) return false;
  for (const SeedRow& row : rows) {
    if (!table.APPEND()) {
      std::cerr << "qiv_make_seed_tables: " << table.LASTERROR() << "\n";
      return false;
    }
    for (const auto& [field, value] : row)
      if (!table.FIELDPUT(field, value)) return false;
  }
  return table.COMMIT() && table.CLOSE();
}

// A description field holds 40 characters: a longer tooltip text keeps its leading items and
// ends with ", ...".
std::string seedDescription(const std::string& text) {
  constexpr std::size_t width = 40;
  if (text.size() <= width) return text;
  std::size_t cut = text.rfind(", ", width - 5);
  return cut == std::string::npos ? text.substr(0, width) : text.substr(0, cut) + ", ...";
}

const xbase::Date kSeedDate = xbase::Date::fromYmd(2026, 1, 1);

SeedRow seedNote(const std::string& code, const std::string& source, int category, const std::string& memo) {
  return {{"TAG", std::string(" ")},
          {"NOTECODE", code},
          {"NOTETYPE", 0.0},
          {"SOURCE", source},
          {"CATEGORY", double(category)},
          {"DATENOTE", kSeedDate},
          {"DAYSKEEP", std::string("365")},
          {"DATENUKE", xbase::Date()},
          {"NOTEMEMO", memo}};
}

bool seedTables(data::DATAMASTER& master) {
  const std::string dataFolder = master.PATHDATA();
  const std::string systemFolder = master.PATHSYS();
  const std::vector<SeedRow> notes{
      seedNote("000001", "#Readme First!", 1,
               "Welcome to QIV Scrivlane, a superior Notes Manager, Outliner, and Report Generator.\r\n\r\n"
               "Every note has a source, a date, up to four categories and any number of topics. "
               "Find notes in the Query View by their source, filter them by topic, category or text, "
               "and arrange them in outlines with the Outliner.\r\n\r\n"
               "The notes linked to the topic \"Test:Filter\" are samples: filter the Query View by that "
               "topic to see them, and delete them when you no longer need them."),
      seedNote("000002", "Sample: a lecture note", 1, "A note of your own: quotes, lectures, a diary or field notes."),
      seedNote("000003", "Sample: a book excerpt", 2, "A note taken from a book, a magazine or a newspaper."),
      seedNote("000004", "Sample: a web reference", 4, "A note on a web page: <URL>http://www.quorva.example/</URL>")};
  const std::vector<SeedRow> links{{{"NOTECODE", std::string("000002")}, {"SYSCODE", std::string("000001")}},
                                   {{"NOTECODE", std::string("000003")}, {"SYSCODE", std::string("000001")}},
                                   {{"NOTECODE", std::string("000004")}, {"SYSCODE", std::string("000001")}}};
  const auto code = [](const char* type, const char* number, const std::string& description) {
    return SeedRow{{"SYSTYPE", std::string(type)},
                   {"SYSCODE", std::string(number)},
                   {"SYSMARK", std::string("M")},
                   {"SYSSORT", std::string("M")},
                   {"SYSDESC", description}};
  };
  const std::vector<SeedRow> codes{
      code("AT", "000001", "Test:Filter"),
      code("CA", "000001", seedDescription("PERSONAL: Quotes, Lectures, Diary, Field notes, Research results, ...")),
      code("CA", "000002", seedDescription("HARDCOPY: Books, Magazines, Newspapers, Mimeographs, ...")),
      code("CA", "000003", seedDescription("INTERNET: URLs, Web references, Network resources, ...")),
      code("CA", "000004", seedDescription("OTHER: Video/Film, DVD, Miscellaneous, all other Note Origins ..."))};
  if (!seedAppend(dataFolder + "NoteKeep.dbf", notes) || !seedAppend(dataFolder + "Attribs.dbf", links) ||
      !seedAppend(systemFolder + "SysTable.dbf", codes))
    return false;
  data::DS_SYSCODES counters(systemFolder, false);
  if (!counters.USED()) return false;
  for (const auto& [counter, last] : {std::pair{"N", "000004"}, std::pair{"T", "000001"}}) {
    if (!counters.PTRINIT(counter, 6)) return false;
    counters.PTRSET(counter, last);
  }
  return counters.COMMIT() && counters.CLOSE();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: qiv_make_seed_tables <folder>\n";
    return 2;
  }
  const char* store = std::getenv("QIV_SETTINGS_DIR");
  if (!store || !*store) {
    std::cerr << "QIV_SETTINGS_DIR must name a settings store of the build's own\n";
    return 2;
  }
  const std::string out = FORMATPATH(std::filesystem::absolute(argv[1]).string());
  const std::string scratch = sys::makeTemporaryFolder("qiv_seed.");
  if (scratch.empty()) {
    std::cerr << "no scratch folder could be made\n";
    return 1;
  }
  const std::string root = scratch + "QIV/";
  KELREGISTRY().WRITESTRING("KEL\\QIV\\AppData", "InstallRoot", root);

  int status = 0;
  std::vector<std::pair<std::string, std::string>> files;  // from, bare name
  {
    SeedApp app;
    data::setDataApp(&app);
    data::DATAMASTER master(&app);
    app.master = &master;
    if (!data::QivTables::DATASETUP(master, "") || !master.DBFOPENALL()) {
      std::cerr << "the tables could not be laid out in " << root << "\n";
      status = 1;
    }
    xbase::WorkAreas::instance().closeAll();
    if (status == 0 && !seedTables(master)) {
      std::cerr << "the seed rows could not be written\n";
      status = 1;
    }
    xbase::WorkAreas::instance().closeAll();
    for (const std::string& folder : {master.PATHDATA(), master.PATHSYS()})
      for (const sys::FolderEntry& entry : sys::listFolder(folder))
        if (!entry.folder) files.emplace_back(folder + entry.name, entry.name);
    data::setDataApp(nullptr);
  }
  std::error_code error;
  std::filesystem::create_directories(out, error);
  // The lock register is the installation's sign of completeness: it is copied last.
  std::stable_partition(files.begin(), files.end(),
                        [](const auto& file) { return !sys::equalsNoCase(file.second, "SysLocks.DBF"); });
  for (const auto& [from, name] : files) {
    const std::string target = out + (sys::equalsNoCase(name, "SysLocks.DBF") ? std::string("SysLocks.dbf") : name);
    if (status == 0 && sys::copyFileReplacing(from, target) != 0) {
      std::cerr << "could not write " << target << "\n";
      status = 1;
    }
  }
  std::filesystem::remove_all(scratch, error);
  return status;
}
