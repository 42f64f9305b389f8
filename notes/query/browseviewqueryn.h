// _BROWSEVIEWQUERYN: the query view's grid sub-window (resources/layouts/_BrowseViewQueryN.layout)
// over the view's own notes server: the tag icon, Source, Note, Edit (month and day) and
// Expires, newest first. Moving in the grid moves the query view's server and the other way
// round. The zoom list's columns come from here too.
#pragma once

#include <vector>

#include <QColor>
#include <QWidget>

class KELDATABROWSER;
class KELDATACOLUMN;
namespace data {
class DS_NOTES;
}

class _BROWSEVIEWQUERYN : public QWidget {
  Q_OBJECT
 public:
  static constexpr const char* LAYOUT = "_BrowseViewQueryN";
  static QColor sourceColour();
  static QColor expiresColour();

  // Stands on frame (a control of owner) and fills it; server is the owner's.
  _BROWSEVIEWQUERYN(QWidget* owner, QWidget* frame, data::DS_NOTES* server);

  KELDATABROWSER* BROWSER() const { return browser_; }

  // The query view's columns: tag, Source, Note, Edit, Expires.
  static std::vector<KELDATACOLUMN*> queryColumns();
  // The zoom list's: tag, Source, Note, Expires, each a little wider.
  static std::vector<KELDATACOLUMN*> zoomColumns();

 private:
  KELDATABROWSER* browser_ = nullptr;
};
