// The notes application's own icons, one class per icon resource of the same name: a window,
// a button, a check box or an image list gets an icon by creating an object of its class.
#pragma once

#include "platform/gui/icon_classes.h"

#define QIV_APP_ICON(CLASS)                  \
  class CLASS : public KELICON {             \
   public:                                   \
    CLASS() : KELICON(#CLASS) {}             \
  };

QIV_APP_ICON(ARROWRED)
QIV_APP_ICON(ARROWYELLOW)
QIV_APP_ICON(BOOKCLOSED)
QIV_APP_ICON(BOOKOPEN)
QIV_APP_ICON(CARDFILE)
QIV_APP_ICON(FOLDERCLOSED)
QIV_APP_ICON(FOLDEROPEN)
QIV_APP_ICON(ITEMARROW)
QIV_APP_ICON(LIBRARYSHELF)
QIV_APP_ICON(NOTECARDYELLOW)
QIV_APP_ICON(POSTPIN)
QIV_APP_ICON(QUESTIONMARK)
QIV_APP_ICON(ICON_ALERT)
QIV_APP_ICON(BOOK)
QIV_APP_ICON(PERSON)
QIV_APP_ICON(UNKNOWN)
QIV_APP_ICON(INTERNET)
QIV_APP_ICON(ICON_WARNING)
QIV_APP_ICON(ICON_PASSWORD)
QIV_APP_ICON(ICON_REQUIRED)
QIV_APP_ICON(ICON_EXPDATE)
QIV_APP_ICON(ICON_SEARCHREPLACE)

#undef QIV_APP_ICON
