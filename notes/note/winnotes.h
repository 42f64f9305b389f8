// WINNOTES: the note detail window. It shows one note of the notes table (source, text,
// categories, expiry, topics, projects) and is where a note is added, edited, duplicated,
// touched, tagged and deleted; it prints the note, launches the reference it holds, opens the
// zoom window over its text and hands the text to and fro with it.
//
// Every note window edits through the application's one notes server. Since several windows
// share it, every operation on the note first brings the server back to the window's own record
// (RECORDALIGN, LOCKREC), and locks, writes and unlocks by that record number. A window adding a
// note is registered as "N_ADDNEW" until its save, then as "N" + the new note code.
//
// _WINNOTES is the layout class of "_winNotes": it takes the controls and gives them their
// fonts, colours and pictures.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>

#include "app/dlgsearchreplace.h"
#include "core/binarygroup.h"
#include "data/ds_systables.h"
#include "resources/layouts/_winNotes.h"
#include "windows/keldetail.h"

class WINNOTESZOOM;

namespace data {
class DS_NOTES;
}
namespace notes {
class NotesApp;
}  // namespace notes

class _WINNOTES : public KELDETAIL, public layouts::_winNotes {
  Q_OBJECT
 public:
  _WINNOTES(gui::ShellWindow* owner, const PARAMSWINDOW& params, data::KELSERVER* server);
};

// The window is the owner of its search-and-replace dialog: the dialog greys the window's own
// Search Replace item, and a replacement in a viewed note first begins the window's edit.
class WINNOTES : public _WINNOTES, public SearchReplaceOwner {
  Q_OBJECT
 public:
  // The sort-group letters of the radio buttons Top, Middle-Top, Middle, Middle-Bottom, Bottom.
  static const std::vector<std::string>& SORTGROUPLETTERS();

  WINNOTES(gui::ShellWindow* owner, const PARAMSWINDOW& params);
  ~WINNOTES() override;

  QPointer<WINNOTESZOOM> ZOOMBUDDY;
  bool ZOOMEDITCHANGED = false;
  BINARYGROUP NOTETYPEBITS{{"TYPE1", "ENCRYPTED", "FILENOTE"}};

  // ---- the window ----
  void SHOW();
  bool RECORDALIGN();

  // ---- add, duplicate, save, cancel, delete, tag, touch, view ----
  void RECORDADDNEWINIT() override;
  bool RECORDDUPLICATECOPY() override;
  void RECORDSTUFF(bool store);
  void RECORDDUPLICATE();
  void RECORDADDNEW() override;
  void FILEQUERY();
  bool RECORDEDIT() override;
  bool RECORDSAVE() override;
  void RECORDCANCEL() override;
  void takeOverPendingEdits() override { ZOOMUPDATE(); }
  // The source and the text of the note as typed.
  std::string editRecoveryText() const override;
  void RECORDDELETE();
  void RECORDTAGNOTE();
  // The Touch button: today's date on the note.
  void PB_TOUCH();
  void RECORDVIEW() override;
  // A window message posted for this key (bit 4: topics changed, bit 1: tag changed).
  void FOCUSCHANGE();

  // ---- fields ----
  bool RECORDVALIDATE() override;
  bool DATAFILEWRITE() override;
  void DATAFILEREAD() override;
  void CATEGORYREAD();
  void CATEGORYWRITE();
  void DAYSKEEPREAD();
  void DAYSKEEPWRITE();
  void COMBOBOXREGREAD();
  void COMBOBOXREGWRITE();
  void CAPTIONPREFIXSET() override;

  // ---- topics ----
  void TOPICSREAD();
  // Rewrites the note's link rows; false (the topics named in the status bar) when a row could
  // not be added.
  bool TOPICSWRITE();
  void TOPICSREFRESH(const data::CodeList& available, const data::CodeList& assigned);
  void TOPICSGOTO(const std::string& letter);
  void DELETESYSCODE(const std::string& topicCode);

  // ---- commands ----
  void RECORDPRINT() override;
  void RECORDPRINTTEXT(const std::string& text, const std::string& title);
  void FILELAUNCH();
  void FILELAUNCHTEXT(const std::string& text);
  void RECORDZOOM();
  void RECORDZOOMEXIT();
  void ZOOMUPDATE();
  void RECORDSEARCHOPEN();
  void RECORDSEARCHCLOSE() override;
  // The Encrypt toggle: the memo and NOTETYPE are stored first; text, bits and look change only
  // when that succeeded. Enciphering closes an open search dialog.
  void RECORDENCRYPT();
  // The look of the note's encryption state: ENCRYPTDISABLE (caption + "ENCRYPTED", the
  // commands that would show, copy or change the text and every control disabled, the zoom
  // window closed) or ENCRYPTENABLE.
  void TOOLBARENCRYPT();
  void ENCRYPTDISABLE();
  void ENCRYPTENABLE();
  void WINDOWSTATS();
  void WINDOWHELP() override;
  void DOUBLECLICKACTION() { RECORDZOOM(); }

  // ---- for the zoom window and tests ----
  // The source box's text, trimmed (1252 bytes).
  std::string sourceText() const;
  // The memo as the editor holds it (stored form), "" when it cannot be held.
  std::string memoText() const;
  bool ISENCRYPTED() const { return NOTETYPEBITS.EXISTS(2); }
  // The enciphered memo exactly as read (empty for a plain note): shown only, never taken back
  // from the editor.
  const std::string& encipheredMemo() const { return encipheredMemo_; }
  DLGSEARCHREPLACE* searchDialog() const { return SEARCHDIALOG; }

  // ---- what the search dialog needs ----
  gui::Menu* searchMenu() override;
  int searchItem() const override;
  uint16_t searchActionState() override { return SETACTION(); }
  bool searchEditBegin() override { return RECORDEDIT(); }
  void searchEditChanged() override { ZOOMEDITCHANGED = true; }

  QIV_EVENTS(WINNOTES, _WINNOTES, FILEQUERY, FILELAUNCH, RECORDADDNEW, RECORDZOOM, RECORDPRINT, RECORDDELETE,
             RECORDDUPLICATE, RECORDENCRYPT, (RECORDTAG, RECORDTAGNOTE), RECORDSEARCHOPEN, RECORDSEARCHCLOSE,
             RECORDCANCEL, WINDOWSTATS, WINDOWHELP, DOUBLECLICKACTION, RECORDZOOMEXIT, (_PB_SELECT, PB_SELECT),
             (_PB_UNSELECT, PB_UNSELECT), (_PB_TOUCH, PB_TOUCH))

 protected:
  bool queryClose() override;
  void EDITCHANGE(QWidget* control) override;
  void LISTBOXSELECT(QWidget* control) override;
  void BUTTONCLICK(QWidget* control) override;

 private:
  // The category boxes, in the order of their bits.
  static constexpr int kCategoryBoxes[] = {id::_CK_CAT1, id::_CK_CAT2, id::_CK_CAT3, id::_CK_CAT4};

  notes::NotesApp* const QAPP;  // its notes part: the notes application it was made under, never null
  data::DS_NOTES* notes() const;
  void PB_SELECT();
  void PB_UNSELECT();
  void addNewHandOver();
  void tipsSet();
  // The Encrypt item's tip says what a click does now: encrypt or decrypt.
  void encryptTipSet();

  // Why the last save of a new note was refused, said again after the framework's own notice.
  std::string refusal_;
  std::string encipheredMemo_;
  QPointer<DLGSEARCHREPLACE> SEARCHDIALOG;
};
