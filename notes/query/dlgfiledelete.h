// DLGFILEDELETE: the query view's group deletion dialog. The user picks the expired notes or
// the tagged notes of the list and whether they are archived first; DELETE hands the choice
// back as a two-letter code ("E" or "T", then "Y" to archive or "N") and ends with 1, EXIT
// ends with 2 and changes nothing.
#pragma once

#include <string>
#include <string_view>

#include "app/keldialogwindow.h"
#include "resources/layouts/_dlgFileDelete.h"

class _DLGFILEDELETE : public KELDIALOGWINDOW, public layouts::_dlgFileDelete {
  Q_OBJECT
 public:
  explicit _DLGFILEDELETE(QWidget* owner);
};

class DLGFILEDELETE : public _DLGFILEDELETE {
  Q_OBJECT
 public:
  static constexpr const char* CAPTION = "QUERY VIEW Multiple Note Deletion";

  // deleteType is the owner's field that DELETE writes.
  DLGFILEDELETE(QWidget* owner, std::string& deleteType);

  void _PB_DELETE();
  void _PB_CANCEL() { endDialog(2); }
  // The value of the options group: "_RB_Expired" or "_RB_Tagged".
  std::string groupValue() const;

  QIV_EVENTS(DLGFILEDELETE, _DLGFILEDELETE, _PB_DELETE, _PB_CANCEL)

 private:
  std::string& deleteType_;
};
