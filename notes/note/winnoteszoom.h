// WINNOTESZOOM: the zoom window, a large resizable editor over the text of one note detail
// window, its "buddy". It has no table of its own: it starts as a copy of the detail window's
// text, marks its own changes, and the detail window pulls them when it gets the focus or closes
// the zoom window. Its menu forwards the note commands (query view, launch, add new, print) to
// the detail window. It is never registered by key and its closing never touches the register,
// so the detail window stays found under the note's key; its frame has no Close.
//
// It keeps its top-left corner when it is sized, and never gets smaller than it was built.
#pragma once

#include <cstdint>
#include <string>

#include <QPointer>
#include <QSize>

#include "app/dlgsearchreplace.h"
#include "app/kelcreator.h"
#include "resources/layouts/_winNotesZoom.h"

class WINNOTES;
class ZOOMDETAILMENU;
namespace notes {
class NotesApp;
}  // namespace notes

class _WINNOTESZOOM : public KELCREATOR, public layouts::_winNotesZoom {
  Q_OBJECT
 public:
  _WINNOTESZOOM(gui::ShellWindow* owner, const PARAMSWINDOW& params);
};

// It owns its own search-and-replace dialog over the zoom text; a replacement while the detail
// window only views the note first begins the detail window's edit.
class WINNOTESZOOM : public _WINNOTESZOOM, public SearchReplaceOwner {
  Q_OBJECT
 public:
  WINNOTESZOOM(gui::ShellWindow* owner, WINNOTES* detail);
  ~WINNOTESZOOM() override;

  notes::NotesApp* const QAPP;  // its notes part: the notes application it was made under, never null

  QPointer<WINNOTES> DETAILWINDOW;
  bool ZOOMEDITCHANGED = false;
  QSize MEMOMARGIN;
  QSize FRAMESIZE;
  int MINCANVASHEIGHT = 0;
  int MINCANVASWIDTH = 0;

  void CAPTIONPREFIXSET(const std::string& source);
  void MEMOPOSITION(QSize canvas);
  void SIZEINIT(QSize outer);
  void WINDOWSIZESAVE();
  void ZOOMUPDATE();
  void SHOW();
  void RECORDSEARCHOPEN();
  void RECORDSEARCHCLOSE() override;
  void FILELAUNCH();
  void RECORDPRINT();
  void FILEQUERY();
  void RECORDADDNEW();
  void RECORDDELETE();
  void WINDOWDETAIL();
  void DOUBLECLICKACTION() { WINDOWDETAIL(); }
  void WINDOWHELP() override;
  void WINDOWSTATS() {}
  void DESTROYINIT();
  // Ctrl+F4 hands the text back to the detail window as the menu's close does.
  void closeCommand() override { DESTROYINIT(); }

  ZOOMDETAILMENU* zoomMenu() const { return menu_; }
  // The zoom text in its stored form.
  std::string memoText() const;
  DLGSEARCHREPLACE* searchDialog() const { return SEARCHDIALOG; }

  // ---- what the search dialog needs ----
  gui::Menu* searchMenu() override;
  int searchItem() const override;
  uint16_t searchActionState() override;
  bool searchEditBegin() override;
  void searchEditChanged() override { ZOOMEDITCHANGED = true; }

  QIV_EVENTS(WINNOTESZOOM, _WINNOTESZOOM, FILEQUERY, FILELAUNCH, RECORDADDNEW, RECORDDELETE, WINDOWDETAIL, RECORDPRINT,
             RECORDSEARCHOPEN, RECORDSEARCHCLOSE, WINDOWHELP, WINDOWSTATS, WINDOWSIZESAVE, DOUBLECLICKACTION,
             DESTROYINIT)

 protected:
  // Escape that the editor left alone closes the window as Ctrl+F4 does.
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void windowClosing() override;

 private:
  void editChanged();

  ZOOMDETAILMENU* menu_ = nullptr;
  bool sized_ = false;
  QPointer<DLGSEARCHREPLACE> SEARCHDIALOG;
};
