/*
 * Prints an outline branch through a PARAMSPRINT that is lent to the notes server as its
 * PRINTPARAMS. printOutlineDraft settles the form, headings and footer, opens the output, saves
 * the notes server's record and order, and lets DraftRun walk the nodes. DraftRun writes titles
 * itself and leaves note text to PRINTDETAIL, so both reach the same writer. draftKind and
 * draftIntroduction build heading texts.
 */
#include "data/outline_draft.h"

#include "core/keldate.h"
#include "output/outline_numbering.h"
#include "output/paramsprint.h"
#include "platform/runtime/cp1252.h"
#include "platform/runtime/text_basics.h"
#include "data/ds_notes.h"  // last: the table header withdraws the C library's EOF macro

namespace data {
namespace {

constexpr const char* kCrLf = "\r\n";

// One draft run: the form, the writer, the notes server and the numbering.
class DraftRun {
 public:
  DraftRun(DS_NOTES& notes, PARAMSPRINT& out, char form, uint16_t numbering)
      : notes_(notes), out_(out), form_(form), numbering_(numbering == 2) {}

  void write(const TreeBranch& branch) {
    const std::vector<uint16_t> depth = branch.depths();
    for (std::size_t i = 0; i < branch.size(); ++i) item(branch.nodes[i], depth[i]);
  }

 private:
  void item(const TreeNode& node, uint16_t depth) {
    const std::string indent(4u * depth, ' ');
    std::string number;
    // Called for each item in walk order, before the note is looked up, so a note that is gone has
    // still made its call.
    if (form_ == '3') number = numbering_.NUMBERGET(depth);
    if (!node.isNote()) {
      switch (form_) {
        case '1':
        case '2': line(indent + node.title); break;
        case '3': line(indent + number + " " + node.title); break;
        default: out_.WRITE(node.title); break;  // the draft's headings are not counted
      }
      return;
    }
    if (form_ == '1') {
      line(indent + node.title);
      return;
    }
    // A note that is gone writes nothing.
    if (!find(node.cargoCode())) return;
    const auto width = static_cast<uint16_t>(indent.size());
    switch (form_) {
      case '2': notes_.PRINTDETAIL(width, false, ""); break;
      case '3': notes_.PRINTDETAIL(width, false, number + " "); break;
      default: notes_.PRINTDETAIL(0, true, ""); break;
    }
  }

  void line(const std::string& text) {
    out_.WRITE(text);
    ++out_.COUNT;
  }

  // The trimmed field must equal the code exactly, so a seek that lands on a neighbouring or
  // longer code is refused: for "A1", a record holding "A10" does not count as found.
  bool find(const std::string& code) {
    return !code.empty() && notes_.SEEK(xbase::Value(code)) && !notes_.EOF() &&
           text::trim(xbase::textOf(notes_.FIELDGET("NOTECODE"))) == code;
  }

  DS_NOTES& notes_;
  PARAMSPRINT& out_;
  char form_;
  OutlineNumbering numbering_;
};

std::string formTitle(char form, const std::string& kind) {
  switch (form) {
    case '1': return "SKELETAL OUTLINE FORM";
    case '2': return "OUTLINE FORM WITH FULL NOTES";
    case '3': return "NUMBERED OUTLINE FORM";
    case '5': return kind + " DRAFT FORM WITH AUTO-INTRODUCTION";
    default: return kind + " DRAFT FORM";
  }
}

}  // namespace

// Trimming first makes the character removed the last visible one, whatever it is. Only a blank
// starts a new word: "CO-OP PAPERS " becomes "Co-op Paper". A blank title stays empty.
std::string draftKind(const std::string& sectionTitle) {
  std::string kind = text::trim(sectionTitle);
  if (!kind.empty()) kind.pop_back();
  bool wordStart = true;
  for (char& c : kind) {
    c = wordStart ? static_cast<char>(runtime::Cp1252::upper(static_cast<unsigned char>(c))) : text::lower(c);
    wordStart = c == ' ';
  }
  return kind;
}

std::string draftIntroduction(const TreeNode& item, const std::vector<std::string>& childTitles) {
  std::string intro = "(Auto) Introduction to " + item.title + kCrLf;
  if (!item.isNote())
    for (const std::string& title : childTitles) intro += " " + title;
  return intro;
}

bool printOutlineDraft(DS_NOTES& notes, std::unique_ptr<PARAMSPRINT> writer, const TreeBranch& branch,
                       const std::string& kind, uint16_t numbering) {
  if (!writer || branch.empty()) return false;
  // The notes server writes each note into the writer; it lets go of it at every way out.
  struct Lend {
    DS_NOTES& notes;
    ~Lend() { notes.PRINTPARAMS.reset(); }
  } lend{notes};
  // lend exists before the writer is handed over, so each return below destroys the writer. out
  // refers to that same object and must not outlive this function.
  notes.PRINTPARAMS = std::move(writer);
  PARAMSPRINT& out = *notes.PRINTPARAMS;

  out.MEMOWIDTH(250);
  out.HEADER = dataApp().SYSIDNAME() + " OUTLINE " + KELDATE().SAYDATEWITHDAYTIME();
  const std::string code = out.CODETYPE();
  char form = code.empty() ? '1' : code[0];
  std::string title = formTitle(form, kind);
  if (form == '3') out.FOOTER = numbering == 2 ? "2" : "1";
  // The introduction goes into the heading, made from the first node and its children; the body is
  // then written as form 4. The title keeps the form 5 wording because formTitle ran before the
  // change.
  if (form == '5') {
    std::vector<std::string> children;
    for (std::size_t i : branch.children(0)) children.push_back(branch.nodes[i].title);
    title += kCrLf + draftIntroduction(branch.nodes[0], children) + kCrLf;
    form = '4';
  }
  out.HEADERSUB = title + kCrLf;
  // A refused open leaves before the notes server's state is saved, so there is nothing to put
  // back.
  if (!out.FILEOPEN(KELFILESPEC::MODE_ASK)) return false;

  // These three are undone below in reverse order. DraftRun's find seeks by code and relies on the
  // NoteCode order.
  notes.SUSPENDNOTIFICATION();
  notes.RECNOSAVE();
  notes.ORDERSAVE("NoteCode");
  DraftRun(notes, out, form, numbering).write(branch);
  notes.ORDERRESTORE();
  notes.RECNORESTORE();
  notes.RESETNOTIFICATION();

  if (out.COUNT > 0) {
    const std::string trailer =
        "*** " + dataApp().SYSIDNAME() + ": " + std::to_string(out.COUNT) + " Items printed ***";
    out.WRITE(form == '3' ? trailer : kCrLf + trailer);
  }
  return out.FILECLOSE();
}

}  // namespace data
