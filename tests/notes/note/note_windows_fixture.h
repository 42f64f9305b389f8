// The note windows on the notes application started for real on a temporary installation:
// topics in the code table, notes opened by key through the shell, and what another reader of
// NoteKeep.dbf and Attribs.dbf finds.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include "app/windowmaster.h"
#include "data/ds_notes.h"
#include "data/ds_systables.h"
#include "notes/note/listboxtopics.h"
#include "notes/note/multilineeditaction.h"
#include "notes/note/winnotes.h"
#include "notes/note/winnoteszoom.h"
#include "platform/runtime/text_basics.h"
#include "windows/comboboxreg.h"
#include "windows/keldetailmenu.h"
#include "platform/table/dbserver.h"
#include "resources/menus/KELDetailMenu.h"
#include "tests/notes/shell/notes_fixture.h"
#include "tests/support/modal_driver.h"
#include "tests/support/tables.h"
#include "tests/support/typing.h"
#include "core/window_keys.h"

namespace notetest {

using Items = menus::KELDetailMenu;

using testkit::typeText;

class NoteWindows : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(run_.start());
    app().LESSONSGUIDENO = 0;
    // Topics in two sort groups, entered out of order.
    addTopic("000001", "Zoology", "D");
    addTopic("000002", "art", "D");
    addTopic("000003", "Botany", "M");
    addTopic("000004", "Art History", "W");
    app().ATTRIBUTESARRAYREAD("AT");
  }

  QIVAPP& app() { return *run_.app; }
  QIVSHELLWINDOW& shell() { return run_.shell(); }
  std::string status() { return run_.status(); }

  void addTopic(const std::string& code, const std::string& description, const std::string& sort) {
    data::DS_SYSTABLES& t = *app().TABLES;
    ASSERT_TRUE(t.APPEND());
    t.FIELDPUT("SYSTYPE", xbase::Value(std::string("AT")));
    t.FIELDPUT("SYSCODE", xbase::Value(code));
    t.FIELDPUT("SYSMARK", xbase::Value(std::string("A")));
    t.FIELDPUT("SYSSORT", xbase::Value(sort));
    t.FIELDPUT("SYSDESC", xbase::Value(description));
    t.COMMIT();
    t.UNLOCK();
  }

  // A new note window through the shell, as the Add New command opens it.
  WINNOTES* addNew() {
    shell().NOTESADDNEW();
    return window(windowkeys::N_ADDNEW);
  }
  WINNOTES* openNote(const std::string& code) {
    shell().NOTESDETAIL(windowkeys::noteKey(code));
    return window("N" + code);
  }
  WINNOTES* window(const std::string& key) {
    const uint16_t at = app().WINDOWMASTER->SIBFIND(key);
    return at ? dynamic_cast<WINNOTES*>(app().WINDOWMASTER->siblings().windowAt(at)) : nullptr;
  }

  static void typeSource(WINNOTES* w, const QString& text) {
    w->_CBOX_SOURCE->lineEdit()->selectAll();
    typeText(w->_CBOX_SOURCE->lineEdit(), text);
  }
  static void typeMemo(WINNOTES* w, const QString& text) {
    w->_MLE_NOTEMEMO->setFocus();
    QTest::keyClick(w->_MLE_NOTEMEMO, Qt::Key_End, Qt::ControlModifier);
    typeText(w->_MLE_NOTEMEMO, text);
  }
  // Chooses an item of the window's menu as the user does: on the window brought to the front.
  static bool choose(WINNOTES* w, int id) {
    w->showMode(0);
    return w->detailMenu()->choose(id);
  }

  // A saved note, as the user adds it.
  std::string saveNewNote(const QString& source, const QString& memo) {
    WINNOTES* w = addNew();
    if (!w) return {};
    typeSource(w, source);
    typeMemo(w, memo);
    if (!choose(w, Items::RECORDSAVE)) return {};
    return w->MASTERCODE;
  }

  // What another reader finds.
  struct Stored {
    bool found = false;
    bool deleted = false;
    std::string code, source, memo, tag, daysKeep, dateNote, dateNuke;
    int type = 0, category = 0;
  };
  Stored stored(const std::string& code) {
    xbase::DBSERVER reader(data::DS_NOTES::fileName(), true);
    Stored s;
    for (bool more = reader.GOTOP(); more && !reader.EOF(); more = reader.SKIP(1)) {
      if (text::trim(xbase::textOf(reader.FIELDGET("NOTECODE"))) != code) continue;
      s.found = true;
      s.deleted = reader.DELETED();
      s.code = code;
      s.source = text::trimRight(xbase::textOf(reader.FIELDGET("SOURCE")));
      s.memo = xbase::textOf(reader.FIELDGET("NOTEMEMO"));
      s.tag = xbase::textOf(reader.FIELDGET("TAG"));
      s.daysKeep = text::trim(xbase::textOf(reader.FIELDGET("DAYSKEEP")));
      s.type = static_cast<int>(std::get<double>(reader.FIELDGET("NOTETYPE")));
      s.category = static_cast<int>(std::get<double>(reader.FIELDGET("CATEGORY")));
      s.dateNote = std::get<xbase::Date>(reader.FIELDGET("DATENOTE")).dtos();
      s.dateNuke = std::get<xbase::Date>(reader.FIELDGET("DATENUKE")).dtos();
    }
    return s;
  }
  // Whether the record is marked deleted (a deleted note is hidden from a walk of the table).
  bool deletedRecord(uint32_t recno) { return testkit::deletedOnDisk(data::DS_NOTES::fileName(), recno); }
  uint32_t noteRecords() { return testkit::recordCount(data::DS_NOTES::fileName()); }
  // The topic codes linked to the note, from Attribs.dbf, live rows only.
  std::vector<std::string> links(const std::string& code) {
    xbase::DBSERVER reader(data::DS_ATTRIBUTES::fileName(), true);
    std::vector<std::string> topics;
    for (bool more = reader.GOTOP(); more && !reader.EOF(); more = reader.SKIP(1))
      if (!reader.DELETED() && xbase::textOf(reader.FIELDGET("NOTECODE")) == code)
        topics.push_back(xbase::textOf(reader.FIELDGET("SYSCODE")));
    std::sort(topics.begin(), topics.end());
    return topics;
  }
  static std::vector<std::string> shown(const LISTBOXTOPICS* list) {
    std::vector<std::string> texts;
    for (int i = 0; i < list->count(); ++i) texts.push_back(text::trimRight(list->item(i)->text().toStdString()));
    return texts;
  }
  static void select(LISTBOXTOPICS* list, const std::string& description) {
    for (int i = 0; i < list->count(); ++i)
      if (text::trimRight(list->item(i)->text().toStdString()) == description) list->item(i)->setSelected(true);
  }

  StartedApplication run_;
};

// A check box of the window by its layout name.
// The password dialog answered as the user does: the private choice with its password and hint,
// or OK on what it shows (the automatic choice when enciphering).
inline void answerPassword(const QString& password = {}, const QString& hint = {}) {
  testing_gui::onNextModal([password, hint](QWidget* d) {
    if (!password.isEmpty()) {
      if (auto* privateChoice = d->findChild<QRadioButton*>(QStringLiteral("_RB_Private"));
          privateChoice && privateChoice->isEnabled())
        QTest::mouseClick(privateChoice, Qt::LeftButton);
      typeText(d->findChild<QLineEdit*>(QStringLiteral("_SLE_MaskWord")), password);
      if (!hint.isEmpty()) {
        auto* hintBox = d->findChild<QLineEdit*>(QStringLiteral("_SLE_Hint"));
        hintBox->clear();  // it offers its default hint
        typeText(hintBox, hint);
      }
    }
    testing_gui::clickNamed(d, "_PB_OK");
  });
}

}  // namespace notetest
