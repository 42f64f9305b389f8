// The query view's tests on the started application over a small notes library with topics and
// links: plain, tagged and encrypted notes, one expired yesterday, one expiring today, others never.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/window_registry.h"
#include "app/windowmaster.h"
#include "core/date.h"
#include "core/window_keys.h"
#include "data/datamaster.h"
#include "data/ds_notes.h"
#include "notes/query/winnotesquery.h"
#include "platform/runtime/text_basics.h"
#include "tests/notes/shell/notes_fixture.h"
#include "tests/support/tables.h"

namespace querytest {

// Rebuilds the date from its year, month and day, because table rows take xbase::Date while the
// tests reckon with Date.
inline xbase::Date dayOf(const Date& date) { return xbase::Date::fromYmd(date.year(), date.month(), date.day()); }

// A query view whose search dialog answers what the test asks.
class SearchingQuery : public WINNOTESQUERY {
 public:
  using WINNOTESQUERY::WINNOTESQUERY;
  // Empty until a test sets it, and an empty answer stands for a cancelled dialog. It is kept
  // between searches, so a test resets it to cancel the next one.
  std::optional<SEARCHREQUEST> answer;
  std::optional<SEARCHREQUEST> SEARCHASK(const std::string&) override { return answer; }
};

// Each test gets a new fixture, and so its own started application and freshly filled tables.
class QueryView : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(run_.start());
    data_ = app().DATAMASTER->PATHDATA();
    const Date today = Date::today();
    auto note = [](const char* code, const char* source, const std::string& memo, double type, double category,
                   const Date& edited, const Date& expires, const char* tag) {
      testkit::Row row{{"NOTECODE", std::string(code)},
                       {"SOURCE", std::string(source)},
                       {"NOTEMEMO", memo},
                       {"NOTETYPE", type},
                       {"CATEGORY", category},
                       {"DATENOTE", dayOf(edited)},
                       {"TAG", std::string(tag)}};
      // A note without an expiry date gets no DATENUKE value in its row at all.
      if (!expires.empty()) row.push_back({"DATENUKE", dayOf(expires)});
      return row;
    };
    // The order of the rows matters: tests reach a note by record number, as GOTO(4) for 000004.
    // The edit dates rise with the codes, so the newest-first view lists 000005 down to 000001.
    // CATEGORY is a sum of bits, category n adding 2 to the power n-1: the 7 of note 000001 puts
    // it in categories 1, 2 and 3, the 8 of note 000004 in category 4 alone.
    appendShared(data_ + "NoteKeep.dbf",
                 {note("000001", "Theory of War", "war and peace", 0, 7, today - 10, Date(), " "),
                  note("000002", "Other theory", "peace only", 0, 1, today - 5, today - 1, " "),
                  note("000003", "Book of days", "war diary", 0, 2, today - 3, today, "X"),
                  note("000004", "Secret", std::string("\x01\xfe\x80scrambled", 12), 2, 8, today - 1, Date(), " "),
                  note("000005", "Internet page", "links", 0, 4, today, Date(), "X")});
    auto link = [](const char* note, const char* topic) {
      return testkit::Row{{"NOTECODE", std::string(note)}, {"SYSCODE", std::string(topic)}};
    };
    // Note 000001 has both topics, 000002 only the first and 000003 only the second, so And finds
    // one note and Or finds three.
    appendShared(data_ + "Attribs.dbf", {link("000001", "T00001"), link("000001", "T00002"), link("000002", "T00001"),
                                         link("000003", "T00002")});
    // The first six characters of each code match the SYSCODE of the links above. Tests select
    // these topics by their row, 0 and 1.
    app().ATTRIBUTESARRAY = {{"Alpha topic", "T00001MD"}, {"Beta topic", "T00002MR"}};
  }
  // The windows close here, while the application still runs; run_ ends it and closes the work
  // areas only when the fixture is destroyed.
  void TearDown() override {
    for (auto* window : shell().children()) window->closeWindow();
  }

  QIVAPP& app() { return *run_.app; }
  QIVSHELLWINDOW& shell() { return run_.shell(); }

  WINNOTESQUERY* open() {
    shell().NOTESQUERYAPP();
    return registered();
  }
  // Null when no window stands under the query key (SIBFIND gives 0) or when the one there is of
  // another class.
  WINNOTESQUERY* registered() {
    const uint16_t at = app().WINDOWMASTER->SIBFIND(windowkeys::N_QUERY);
    return at ? dynamic_cast<WINNOTESQUERY*>(app().WINDOWMASTER->siblings().windowAt(at)) : nullptr;
  }
  SearchingQuery* openSearching() {
    PARAMSWINDOW params(windowkeys::NOTE);
    params.WINID = windowkeys::N_QUERY;
    params.MENUID = 780;
    SearchingQuery* made = nullptr;
    // The factory stores the new window in the local variable on its way to the window master; the
    // result stays null if the factory is never run.
    app().WINDOWMASTER->CREATOR(
        &shell(),
        [&made](gui::ShellWindow* owner, const PARAMSWINDOW& p) { return made = new SearchingQuery(owner, p); },
        params);
    return made;
  }

  // The note codes the view lists, in its order; the view ends on its first note.
  static std::string listed(WINNOTESQUERY* query) {
    data::DS_NOTES* notes = query->notes();
    std::string codes;
    notes->GOTOP();
    while (!notes->EOF()) {
      codes += (codes.empty() ? "" : ",") + text::trim(xbase::textOf(notes->FIELDGET("NOTECODE")));
      notes->SKIP(1);
    }
    notes->GOTOP();
    return codes;
  }
  static std::string order(WINNOTESQUERY* query) {
    return text::upper(text::trim(xbase::textOf(query->notes()->ORDERINFO(xbase::DBOI_NAME))));
  }
  static std::string current(WINNOTESQUERY* query) {
    return text::trim(xbase::textOf(query->notes()->FIELDGET("NOTECODE")));
  }
  // Reads the table file instead of the view's record; trailing blanks are cut, so an untagged
  // note's TAG compares equal to "".
  std::string onDisk(uint32_t recno, const char* field) {
    return text::trimRight(testkit::onDisk(data_ + "NoteKeep.dbf", recno, field));
  }

  StartedApplication run_;
  std::string data_;
};

}  // namespace querytest
