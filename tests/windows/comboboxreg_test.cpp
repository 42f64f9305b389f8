#include <memory>
#include <string>
#include <vector>

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "core/idarraylogic.h"
#include "core/kelregistry.h"
#include "tests/support/modal_driver.h"
#include "tests/support/settings_sandbox.h"
#include "windows/comboboxreg.h"

// The lists of a process and its changed-id set live for the whole run, as in the program:
// every test takes list numbers and box ids of its own.
namespace {

const std::string kSection = "KEL\\QIV\\AppData\\MRU";

using List = std::vector<std::string>;

List items(const COMBOBOXREG& box) {
  List shown;
  for (int i = 0; i < box.count(); ++i) shown.push_back(box.itemText(i).toStdString());
  return shown;
}

// The values prefix + "1" ... as the store holds them; a missing value reads as "".
List stored(const std::string& prefix, int count) {
  List values;
  KELREGISTRY store;
  for (int i = 1; i <= count; ++i) values.push_back(store.GETSTRING(kSection, prefix + std::to_string(i)));
  return values;
}

void store(const std::string& prefix, const List& values) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (std::size_t i = 0; i < values.size(); ++i) pairs.emplace_back(prefix + std::to_string(i + 1), values[i]);
  KELREGISTRY().writeStrings(kSection, pairs);
}

List padded(List values, std::size_t size = 8) {
  values.resize(size);
  return values;
}

// What the drop-down offers of a list: its empty places are no rows.
List rowsOf(List values) {
  std::erase_if(values, [](const std::string& v) { return v.find_first_not_of(' ') == std::string::npos; });
  return values;
}

TEST(COMBOBOXREG, AddingATextMovesItToTheFrontOfTheRememberedList) {
  qtApp();
  struct Case {
    const char* what;
    List storedBefore;  // Scr1 ... in the store when the list is first loaded
    std::string added;
    List expected;
    bool changed;
  } cases[] = {
      {"nothing stored: eight empty entries, the new text goes first", {}, "alpha", padded({"alpha"}), true},
      {"only entry 1 set: the last empty entry drops out", {"one"}, "two", padded({"two", "one"}), true},
      {"entry 3 moves to the front", {"a", "b", "c", "d"}, "c", padded({"c", "a", "b", "d"}), true},
      {"the text is entry 1 already", {"a", "b"}, "a", padded({"a", "b"}), false},
      {"an empty text changes nothing", {"a", "b"}, "", padded({"a", "b"}), false},
      {"a blank text changes nothing", {"a", "b"}, "   ", padded({"a", "b"}), false},
      {"a longer entry that begins with the text is kept",
       {"a", "b", "c", "abcdef", "e", "f", "g", "h"},
       "abc",
       {"abc", "a", "b", "c", "abcdef", "e", "f", "g"},
       true},
      {"a shorter entry the text begins with is kept", {"a", "ab"}, "abc", padded({"abc", "a", "ab"}), true},
      {"equal after trimming is the same entry", {"a", "b", "c"}, "  c ", padded({"c", "a", "b"}), true},
      {"a full list loses its last entry",
       {"1", "2", "3", "4", "5", "6", "7", "8"},
       "9",
       {"9", "1", "2", "3", "4", "5", "6", "7"},
       true},
  };
  uint16_t listNumber = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SettingsSandbox sandbox;
    store("Scr", c.storedBefore);
    QWidget form;
    auto* box = new COMBOBOXREG(&form);
    const std::string id = "K" + std::to_string(listNumber);
    box->SETUP(id, kSection, "Scr", 8, listNumber, true);
    EXPECT_EQ(items(*box), c.storedBefore);

    box->FILLARRAYADJUST(c.added, {});
    EXPECT_EQ(box->COMMONARRAYGET(listNumber), c.expected);
    EXPECT_EQ(items(*box), rowsOf(c.expected));
    EXPECT_EQ(box->LISTCHANGED, c.changed);
    EXPECT_EQ(box->CURRENTTEXT(), c.added);  // shown in every case

    delete box;  // saves only a list it changed
    if (c.changed) {
      EXPECT_EQ(stored("Scr", 8), c.expected);
      EXPECT_EQ(KELREGISTRY().GETENTRIES(kSection).size(), 8u);  // empty entries written as ""
    } else {
      EXPECT_EQ(KELREGISTRY().GETENTRIES(kSection).size(), c.storedBefore.size());
    }
    IDARRAYLOGIC().REMOVE(id);
    ++listNumber;
  }
}

TEST(COMBOBOXREG, MovingToAnotherPositionFollowsTheSameRule) {
  struct Case {
    List list;
    std::string value;
    std::size_t position;
    List expected;
  } cases[] = {
      {{"a", "b", "c", "d"}, "d", 2, {"a", "d", "b", "c"}},
      {{"a", "b", "c", "d"}, "a", 2, {"a", "b", "c", "d"}},  // the match sits before the position
      {{"a", "b", "c"}, "x", 3, {"a", "b", "x"}},            // no match: the last entry goes
      {{"a", "b"}, "x", 3, {"a", "b"}},                      // shorter than the position
      {{"a", "b"}, "x", 0, {"a", "b"}},
  };
  for (Case& c : cases) {
    List list = c.list;
    EXPECT_EQ(AMOVEBYVALUE(list, c.value, c.position), c.expected) << c.value << " at " << c.position;
  }
}

TEST(COMBOBOXREG, BoxesOnOneListRefillWhenTheirIdIsFlaggedAndKeepWhatTheUserTyped) {
  qtApp();
  SettingsSandbox sandbox;
  store("Scr", {"old"});
  constexpr uint16_t list = 40;
  QWidget detail;
  QWidget query1;
  QWidget query2;
  COMBOBOXREG source(&detail);
  COMBOBOXREG filter(&query1);
  COMBOBOXREG seek1(&query1);
  COMBOBOXREG seek2(&query2);
  source.SETUP("DS", kSection, "Scr", 8, list, true);
  filter.SETUP("FS", kSection, "Scr", 8, list, false);
  seek1.SETUP("SS", kSection, "Scr", 8, list, false);
  seek2.SETUP("SS", kSection, "Scr", 8, list, false);
  for (COMBOBOXREG* box : {&source, &filter, &seek1, &seek2}) EXPECT_EQ(items(*box), (List{"old"}));
  // Set up flags the box's own id: its first check refills it and clears the flag.
  EXPECT_TRUE(seek1.IDARRAYCHANGED("SS"));
  seek1.FILLARRAYCHECK("SS");
  EXPECT_FALSE(seek1.IDARRAYCHANGED("SS"));
  filter.FILLARRAYCHECK("FS");

  QTest::keyClicks(seek2.lineEdit(), QStringLiteral("typed"));
  source.FILLARRAYADJUST("new", {"SS", "FS"});
  EXPECT_EQ(items(source), (List{"new", "old"}));
  EXPECT_EQ(items(seek2), (List{"old"}));  // not until its window looks

  QSignalSpy edited(&seek2, &QComboBox::editTextChanged);
  seek2.FILLARRAYCHECK("SS");
  EXPECT_EQ(items(seek2), (List{"new", "old"}));
  EXPECT_EQ(seek2.CURRENTTEXT(), "typed");  // the refill keeps the user's text ...
  EXPECT_EQ(edited.count(), 0);             // ... and is no change of the user's
  // Flags are per id: the first "SS" box to look took the flag, the other keeps its items.
  seek1.FILLARRAYCHECK("SS");
  EXPECT_EQ(items(seek1), (List{"old"}));
  filter.FILLARRAYCHECK("FS");
  EXPECT_EQ(items(filter), (List{"new", "old"}));

  // A box set up later shows the list in memory, with changes not saved yet.
  store("Scr", {"elsewhere"});
  COMBOBOXREG later(&query2);
  later.SETUP("LS", kSection, "Scr", 8, list, false);
  EXPECT_EQ(items(later), (List{"new", "old"}));

  // Enter in the box commits nothing to its items: the program adds through the shared list.
  seek1.lineEdit()->setFocus();
  const List before = items(seek1);
  QTest::keyClicks(seek1.lineEdit(), QStringLiteral("x"));
  QTest::keyClick(seek1.lineEdit(), Qt::Key_Return);
  EXPECT_EQ(items(seek1), before);
  for (const char* id : {"DS", "LS"}) IDARRAYLOGIC().REMOVE(id);
}

// Leaving the box, Qt takes a text that names an entry (in any capitals) for that entry chosen.
// A text the program put there stays as it is and is no choice of the user's.
TEST(COMBOBOXREG, LeavingTheBoxTakesNoTextOfTheProgramsForAChoice) {
  qtApp();
  SettingsSandbox sandbox;
  store("Scr", {"First entry", "Book of Days", "other"});
  QWidget window;
  auto* box = new COMBOBOXREG(&window);
  auto* next = new QLineEdit(&window);
  next->move(0, 40);
  box->SETUP("FO", kSection, "Scr", 8, 42, false);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QSignalSpy chosen(box, &QComboBox::activated);
  for (const char* shown : {"Book of Days", "book of days", "OTHER", "not listed"}) {
    SCOPED_TRACE(shown);
    box->setFocus();
    box->lineEdit()->setText(QString::fromLatin1(shown));
    next->setFocus();
    EXPECT_EQ(box->CURRENTTEXT(), shown);
    EXPECT_EQ(chosen.count(), 0);
  }
  IDARRAYLOGIC().REMOVE("FO");
}

TEST(COMBOBOXREG, OnlyASavingBoxThatChangedTheListWritesItWhole) {
  qtApp();
  SettingsSandbox sandbox;
  store("Fil", {"a.txt"});
  constexpr uint16_t list = 41;
  QWidget output;
  auto* saver = new COMBOBOXREG(&output);
  auto* idle = new COMBOBOXREG(&output);
  auto* quiet = new COMBOBOXREG(&output);
  saver->SETUP("FN", kSection, "Fil", 4, list, true);
  idle->SETUP("GN", kSection, "Fil", 4, list, true);
  quiet->SETUP("HN", kSection, "Fil", 4, list, false);

  quiet->FILLARRAYADJUST("b.txt", {});
  EXPECT_TRUE(quiet->LISTCHANGED);
  delete quiet;  // does not save
  delete idle;   // saves, but never changed the list
  EXPECT_EQ(KELREGISTRY().GETENTRIES(kSection), (std::vector<std::string>{"Fil1"}));

  saver->FILLARRAYADJUST("c.txt", {"FN"});
  delete saver;
  EXPECT_EQ(stored("Fil", 4), (List{"c.txt", "b.txt", "a.txt", ""}));
  EXPECT_EQ(KELREGISTRY().GETENTRIES(kSection).size(), 4u);
  // The box's id stays flagged after it went: the set lives on while a slot holds an id.
  EXPECT_TRUE(IDARRAYLOGIC().ISTRUE("FN"));
  for (const char* id : {"FN", "GN", "HN"}) IDARRAYLOGIC().REMOVE(id);
}

}  // namespace
