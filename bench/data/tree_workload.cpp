// tree_workload [DIR]: the outline table's server on a library of 1,000 outlines (200 in each
// of the five sections, ten branches each down to level 5) holding 100,000 note nodes, with the
// record-code counters beside it. One line per step, "NAME MILLISECONDS":
//   read_tree      the whole tree read in one pass (110,005 nodes)
//   read_outline   one outline read by seeks (110 nodes)
//   copy_branch    a branch of 1,000 nodes copied with 1,000 new codes reserved at once
//   switch         two level-2 siblings with their branches exchanged
//   adopt          the 1,000-node branch moved under another outline
//   delete_branch  the copy deleted
//   standard       a standard outline made (11 nodes)
//   panel_list     the notes panel's list from a notes server of 100,000 notes in its "Source"
//                  order (the notes table is engine_workload's, made by it when DIR has none)
// DIR is a new temporary folder unless given; the outline and counter tables are made anew at
// every run.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/workload_folder.h"
#include "bench/workload_outlines.h"
#include "data/data_app.h"
#include "data/datamaster.h"
#include "data/ds_notes.h"
#include "data/ds_syscodes.h"
#include "data/notes_panel.h"
#include "data/outline_templates.h"
#include "data/qivtables.h"
#include "data/tree_branch_copy.h"
#include "platform/runtime/runtime_settings.h"
#include "data/ds_outlines.h"  // last: the table header withdraws the C library's EOF macro

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kProgram = "tree_workload";

[[noreturn]] void die(const std::string& what) { bench::die(kProgram, what); }

double since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Record codes from the counter table in the folder; everything else answers quietly.
class CountersApp final : public data::QuietDataApp {
 public:
  explicit CountersApp(const std::string& folder) : codes_(folder, true) {
    if (!codes_.USED()) die("no counter table");
    data::setDataApp(this);
  }
  ~CountersApp() override { data::setDataApp(nullptr); }

  void ERRBOX(const std::string& text, bool, bool) override { std::fprintf(stderr, "error: %s\n", text.c_str()); }
  bool ERRLOGWRITE(const std::string& text) override {
    std::fprintf(stderr, "log: %s\n", text.c_str());
    return true;
  }
  std::string SYSIDNAMETITLE() const override { return "QIV Scrivlane"; }
  bool ERRBOXBREAK(const std::string& text) override {
    std::fprintf(stderr, "error: %s\n", text.c_str());
    return true;
  }
  bool CONFIRMDELETIONS() const override { return false; }
  std::string PTRNEXTGET(const std::string& counter, const data::CodeHolder* holder) override {
    return codes_.PTRNEXT(counter, holder);
  }
  std::vector<std::string> PTRRESERVEGET(const std::vector<std::pair<std::string, uint32_t>>& blocks,
                                         const data::CodeHolder* holder) override {
    return codes_.PTRRESERVE(blocks, holder);
  }
  std::string STATIONID() const override { return "01"; }

 private:
  data::DS_SYSCODES codes_;
};

// DIR, or a new folder in the system's temporary folder; ending in "/".
std::string folderOf(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "usage: %s [DIR]\n", kProgram);
    std::exit(2);
  }
  std::filesystem::path dir;
  if (argc == 2) {
    dir = argv[1];
  } else {
    const auto stamp = Clock::now().time_since_epoch().count();
    dir = std::filesystem::temp_directory_path() / (std::string(kProgram) + "." + std::to_string(stamp));
  }
  std::filesystem::create_directories(dir);
  std::string path = dir.string();
  return path.back() == '/' ? path : path + "/";
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = folderOf(argc, argv);
  runtime::setDefaultFolder(dir);
  runtime::setDeletedHidden(true);
  // Every run on a library of its own making: the steps change it.
  for (const char* file : {"Outlines.dbf", "Outlines.cdx", "SysCodes.dbf", "SysCodes.cdx"})
    std::filesystem::remove(dir + file);
  bench::makeOutlineLibrary(dir, kProgram);
  CountersApp app(dir);
  data::DS_OUTLINES outlines("", true);
  if (!outlines.USED()) die("cannot open the outline table");
  const data::TreeLevels levels;

  auto start = Clock::now();
  const data::TreeBranch all = outlines.READTREE(data::tree::ROOT_PARENT);
  std::printf("read_tree %.1f\n", since(start));
  if (all.size() < 110000) die("the tree holds " + std::to_string(all.size()) + " nodes");

  start = Clock::now();
  const data::TreeBranch outline = outlines.READBRANCH(data::DS_OUTLINES::BOOKS, bench::outlineCode('1', 2));
  std::printf("read_outline %.1f\n", since(start));
  if (outline.size() != 110) die("the outline holds " + std::to_string(outline.size()) + " nodes");

  std::string bigCode;
  for (const data::TreeNode& n : outlines.READTREE(bench::outlineCode('1', 1)).nodes)
    if (n.title == "Big branch") bigCode = n.child;
  const data::TreeBranch big = outlines.READBRANCH(bench::outlineCode('1', 1), bigCode);
  if (big.size() != 1000) die("the big branch holds " + std::to_string(big.size()) + " nodes");
  start = Clock::now();
  const data::TreeCopy copy = data::copyBranch(outlines, big, bench::outlineCode('1', 3), '2', levels);
  std::printf("copy_branch %.1f\n", since(start));
  if (!copy.ok || copy.nodes.size() != 1000) die("copy failed");

  const data::TreeBranch three = outlines.READTREE(bench::outlineCode('1', 2));
  std::vector<data::TreeNode> twos;
  for (const data::TreeNode& n : three.nodes)
    if (n.level() == '2' && n.parent == bench::outlineCode('1', 2)) twos.push_back(n);
  start = Clock::now();
  if (twos.size() < 2 || !outlines.SWITCH(twos[0], twos[1])) die("switch failed");
  std::printf("switch %.1f\n", since(start));

  start = Clock::now();
  if (!outlines.ITEMADOPT(bench::outlineCode('1', 1), bigCode, bench::outlineCode('1', 4))) die("adopt failed");
  std::printf("adopt %.1f\n", since(start));

  start = Clock::now();
  const std::vector<std::size_t> gone = outlines.BRANCHDELETE(copy.nodes);
  std::printf("delete_branch %.1f\n", since(start));
  if (gone.size() != 1000) die("deleted " + std::to_string(gone.size()));

  start = Clock::now();
  const data::OutlineCreation made =
      data::createOutlineItems(outlines, data::standardOutline("Papers"), data::DS_OUTLINES::PAPERS, 3);
  std::printf("standard %.1f\n", since(start));
  if (!made.ok) die("standard outline not made");

  bench::ensureNotesTable(dir, "100000", kProgram);
  bench::ensureTopicLinksTable(dir, kProgram);
  data::DS_NOTES notes("", true);
  if (!notes.USED() || !notes.SETORDER("Source")) die("cannot open the notes table");
  notes.GOBOTTOM();
  start = Clock::now();
  const data::PanelNotes panel = data::notesPanelList(notes, 80);
  std::printf("panel_list %.1f\n", since(start));
  if (panel.size() < 1000) die("the panel lists " + std::to_string(panel.size()) + " notes");
  return 0;
}
