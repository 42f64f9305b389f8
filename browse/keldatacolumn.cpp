/*
 * Holds one grid column's settings and does its work on single cells: reading the current record's
 * text, storing a typed value, building the in-place editor and painting. Setters that alter the
 * heading or the layout store the value first and then tell the owning browser, if there is one,
 * so a column can be set up before it is attached. Values travel as text, and fromText gives the
 * typed form to both SETVALUE and DRAWCELLDATA. VALUE reads whatever record the server stands on,
 * so the caller positions the server first, whereas SETVALUE takes a record number.
 */
#include "browse/keldatacolumn.h"

#include <algorithm>
#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>

#include "browse/keldatabrowser.h"
#include "browse/server_parked.h"
#include "core/app_interface.h"
#include "core/date.h"
#include "data/kelserver.h"
#include "platform/gui/colors.h"
#include "platform/gui/resource_locator.h"
#include "platform/gui/text_boundary.h"
#include "platform/runtime/text_basics.h"

xbase::Value BrowseFieldSpec::fromText(const std::string& text) const {
  switch (type) {
    case 'C':
    case 'M': return text;
    case 'N':
    case 'F': return text::leadingNumber(text);
    case 'D': {
      ::Date d = ::Date::fromText(text::trim(text));
      // Blank or unreadable text becomes an empty Date rather than nil, so SETVALUE can take the
      // Date out of the result without testing its kind.
      if (d.empty()) return xbase::Date();
      return xbase::Date::fromYmd(d.year(), d.month(), d.day());
    }
    case 'L': {
      const std::string t = text::upper(text::trim(text));
      // Lower case counts too, through upper; other text, blank included, is false and not nil.
      return t == "T" || t == "Y" || t == ".T.";
    }
  }
  return xbase::Value();
}

namespace {

// A colour's relative luminance, its sRGB channels made linear first.
double luminance(const QColor& colour) {
  auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

}  // namespace

double contrastRatio(const QColor& a, const QColor& b) {
  const double la = luminance(a), lb = luminance(b);
  // The 0.05 keeps the divisor above zero: white against black gives 1.05 / 0.05 = 21, two equal
  // colours give 1. Taking max and min makes the order of the arguments irrelevant.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor KELDATACOLUMN::readableColour(const CellPaint& cell, const QColor& wanted) {
  // Without both highlight colours there is nothing to measure against or to fall back on, so the
  // wanted colour stands.
  if (!cell.selected || !cell.highlight.isValid() || !cell.highlightText.isValid()) return wanted;
  return contrastRatio(wanted, cell.highlight) >= 4.5 ? wanted : cell.highlightText;
}

KELDATACOLUMN::KELDATACOLUMN(int width, std::string name, bool cellDraw)
    : FIELDSPEC{STUBNAME, 'C', 100, 0}, name_(text::upper(name)), width_(width) {
  // "LASTNAME" becomes "Lastname". The empty case is split off because substr(1) throws on an
  // empty string.
  caption_ = name.empty() ? std::string() : text::upper(name.substr(0, 1)) + text::lower(name.substr(1));
  if (cellDraw) ENABLECELLDRAW("DRAWCELL");
}

KELDATACOLUMN::~KELDATACOLUMN() = default;

// The field is looked up by this name at each read and write, so a new name takes effect with the
// next one.
void KELDATACOLUMN::NAMESYM(const std::string& name) { name_ = text::upper(name); }

void KELDATACOLUMN::SETCAPTION(const std::string& caption, int alignment) {
  caption_ = caption;
  captionAlignment_ = alignment;
  if (owner_) owner_->columnChanged(this);
}

void KELDATACOLUMN::WIDTH(int characters) {
  width_ = std::max(0, characters);
  if (owner_) owner_->columnChanged(this);
}

int KELDATACOLUMN::SETALIGNMENT(std::optional<int> alignment) {
  const int previous = colAlignment_;
  if (alignment) {
    colAlignment_ = *alignment;
    alignment_ = *alignment;
    if (owner_) owner_->columnChanged(this);
  }
  return previous;
}

void KELDATACOLUMN::ENABLECOLUMNMOVE(bool on) {
  movable_ = on;
  if (owner_) owner_->columnChanged(this);
}

void KELDATACOLUMN::ENABLECOLUMNRESIZE(bool on) {
  resizable_ = on;
  if (owner_) owner_->columnChanged(this);
}

std::string KELDATACOLUMN::VALUE() const {
  data::KELSERVER* server = owner_ ? owner_->SERVER() : nullptr;
  if (!server || server->EOF()) return "";
  // A block wins over the field, even when the column also has a name.
  if (BLOCK) return BLOCK(*server);
  return server->fieldText(server->FIELDPOS(name_));
}

bool KELDATACOLUMN::SETVALUE(const std::string& value, uint32_t recno) {
  data::KELSERVER* server = owner_ ? owner_->SERVER() : nullptr;
  if (!server || BLOCK || name_.empty()) return false;
  const int pos = server->FIELDPOS(name_);
  if (pos == 0) return false;
  core::AppInterface& app = core::runningApp();
  // The type comes from the server, not from FIELDSPEC, which may still be the stub's 'C'.
  const char type = std::get<std::string>(server->FIELDINFO(2, pos)).front();
  BrowseFieldSpec spec{name_, type, 0, 0};
  xbase::Value v = spec.fromText(value);
  // Blank text passes and clears the date; only text that was typed but does not read is refused,
  // before the server is moved or a lock taken.
  if (type == 'D' && !text::trim(value).empty() && std::get<xbase::Date>(v).empty()) {
    app.ERR24("\"" + value + "\" is not a date: nothing was written.", "DOOO");
    return false;
  }
  ServerParked parked(*server);
  bool ok = server->GOTO(recno);
  // A lock already held on the record belongs to someone else in the program: it is used here but
  // not released below. Only a lock taken by this call is given back, after COMMIT.
  const bool held = ok && server->table()->isLocked(recno);
  if (ok && !held) ok = server->RLOCK(recno);
  if (!ok) {
    app.ERR24("The record is in use elsewhere: nothing was written.", "DOOO");
  } else {
    // COMMIT is skipped when FIELDPUT fails.
    ok = server->FIELDPUT(pos, v) && server->COMMIT();
    if (!ok) app.ERR24(server->LASTERROR().empty() ? "The value could not be written." : server->LASTERROR(), "DOOO");
    if (!held) server->UNLOCK(recno);
  }
  return ok;
}

std::string KELDATACOLUMN::CONTROLSYM(const std::string& controlClass,
                                      const std::optional<std::vector<std::string>>& list,
                                      const std::optional<std::string>& caption) {
  // The name is not checked here; GETEDITOBJECT answers nullptr for a class it does not know.
  EDITCONTROLSYM = controlClass.empty() ? "SINGLELINEEDIT" : text::upper(controlClass);
  if (EDITCONTROLSYM == "COMBOBOX") {
    // Calling without a list empties CBVALUES, so entries set earlier through SETCBVALUES are
    // lost.
    CBVALUES = list.value_or(std::vector<std::string>{});
  } else {
    CHECKBOXCAPTION = caption.value_or(caption_);
  }
  return EDITCONTROLSYM;
}

std::vector<std::string> KELDATACOLUMN::SETCBVALUES(const std::vector<std::string>& list) {
  std::vector<std::string> previous = CBVALUES;
  CBVALUES = list;
  return previous;
}

// Builds the editor as a child of the browser's viewport, so origin is in viewport coordinates and
// Qt deletes the editor with its parent. The text comes from VALUE, so the server must stand on
// the cell's record. The editor is not shown here; the caller has to do that.
QWidget* KELDATACOLUMN::GETEDITOBJECT(KELDATABROWSER* owner, int id, QPoint origin, QSize size) {
  if (EDITCONTROLSYM.empty()) EDITCONTROLSYM = "SINGLELINEEDIT";
  QWidget* parent = owner->viewport();
  QWidget* control = nullptr;
  const QString value = gui::toQt(text::trimRight(VALUE()));
  if (EDITCONTROLSYM == "COMBOBOX") {
    // The list drops below the cell: the editor keeps the cell's top edge, 100 pixels taller.
    auto* box = new QComboBox(parent);
    box->setEditable(false);
    for (const std::string& entry : CBVALUES) box->addItem(gui::toQt(entry));
    // findText compares the whole entry, case included, so the padding around the value is trimmed
    // first.
    const int at = box->findText(value.trimmed());
    if (at >= 0) box->setCurrentIndex(at);
    size.setHeight(size.height() + 100);
    control = box;
  } else if (EDITCONTROLSYM == "CHECKBOX") {
    auto* box = new QCheckBox(gui::toQt(CHECKBOXCAPTION), parent);
    const std::string t = text::upper(text::trim(VALUE()));
    box->setChecked(t == "T" || t == "Y" || t == "X" || t == "1");
    control = box;
  } else if (EDITCONTROLSYM == "SINGLELINEEDIT") {
    auto* edit = new QLineEdit(value, parent);
    edit->setFrame(false);
    // The stub's length of 100 describes no real field, so only a FIELDSPEC that has been filled
    // in limits the typing.
    if (FIELDSPEC.name != STUBNAME && FIELDSPEC.length > 0) edit->setMaxLength(FIELDSPEC.length);
    control = edit;
  } else {
    return nullptr;
  }
  control->setObjectName(QString::number(id));
  control->setGeometry(QRect(origin, size));
  QPalette palette = control->palette();
  // The marked-row red behind white text.
  palette.setColor(QPalette::Base, gui::basicColor(4));
  palette.setColor(QPalette::Window, gui::basicColor(4));
  palette.setColor(QPalette::Text, Qt::white);
  palette.setColor(QPalette::WindowText, Qt::white);
  palette.setColor(QPalette::ButtonText, Qt::white);
  control->setPalette(palette);
  // A child widget leaves its background unpainted by default, and the cell's own text would show
  // through.
  control->setAutoFillBackground(true);
  control->setFont(owner->font());
  return control;
}

void KELDATACOLUMN::ENABLECELLDRAW(const std::string& method) {
  drawMethod_ = method.empty() ? "DRAWCELL" : method;
  if (owner_) owner_->viewport()->update();
}

void KELDATACOLUMN::DISABLECELLDRAW(bool refresh) {
  drawMethod_.clear();
  if (owner_ && refresh) owner_->REFRESH();
}

KELDATACOLUMN& KELDATACOLUMN::EMPTYCOLUMN(bool refresh) {
  drawMethod_.clear();
  if (owner_ && refresh) owner_->REFRESH();
  return *this;
}

void KELDATACOLUMN::registerCellDraw(const std::string& name, std::function<void(CellPaint&)> method) {
  // DRAWCELLDATA searches this map before it falls back to the virtual DRAWCELL, so a method
  // registered as "DRAWCELL" takes its place. Names are matched with case, and registering one
  // again replaces the former method.
  drawMethods_[name] = std::move(method);
}

void KELDATACOLUMN::DRAWCELL(CellPaint&) {}

xbase::Value KELDATACOLUMN::DRAWCELLDATA(CellPaint& cell) {
  // The typed value is set before the draw method runs, so the method can choose colours by it.
  // The method may also change cell.text, which is what gets drawn below; the value is not worked
  // out again from it.
  cell.value = FIELDSPECCONFORMDATA(cell.text);
  if (!drawMethod_.empty()) {
    auto method = drawMethods_.find(drawMethod_);
    if (method != drawMethods_.end()) {
      method->second(cell);
    } else {
      // A name that was never registered ends here as well.
      DRAWCELL(cell);
    }
  }
  if (!OWNDRAW) {
    QPainter& p = *cell.painter;
    p.save();
    if (CELLBACKGROUND) p.fillRect(cell.rect, *CELLBACKGROUND);
    if (CELLTEXTCOLOR) p.setPen(readableColour(cell, *CELLTEXTCOLOR));
    const Qt::Alignment align = alignment_ == 1 ? Qt::AlignRight : alignment_ == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
    // A plain cell shows its first line, cut with an ellipsis where the column ends.
    const std::string first = cell.text.substr(0, cell.text.find_first_of("\r\n"));
    const QRect room = cell.rect.adjusted(3, 2, -3, 0);
    p.drawText(room, int(align | Qt::AlignTop),
               p.fontMetrics().elidedText(gui::toQt(text::trimRight(first)), Qt::ElideRight, room.width()));
    p.restore();
    // The colours hold for this cell only; left set, they would carry over to the next cell drawn
    // in the column.
    CELLTEXTCOLOR.reset();
    CELLBACKGROUND.reset();
  }
  return cell.value;
}

KELDATACOLUMN& KELDATACOLUMN::SETCONDITIONALCOLORFIELD(const std::string& column) {
  // Upper case is also how NAMESYM keeps names, so the two compare directly.
  CONDCOLORFIELD = text::upper(column);
  return *this;
}

KELDATACOLUMN& KELDATACOLUMN::SETCONDITIONALFRAMEON() {
  CHECKFRAMECONDITION = true;
  return *this;
}

void KELDATACOLUMN::DRAWCAPTIONICON(QPainter& painter, const QRect& heading, int x) {
  if (CAPTIONICON.isNull()) return;
  const int h = heading.height();
  if (h < 8) return;
  // A heading 24 high puts the icon 2 below its top, 16 by 16.
  CAPTIONICON.paint(&painter, QRect(x, heading.top() + h / 12, h - 8, h - 8));
}

void KELDATACOLUMN::DRAWCELLFRAME(QPainter& painter, const QRect& rect) {
  painter.save();
  QPen pen(QColor(107, 35, 142), 3);
  pen.setJoinStyle(Qt::MiterJoin);
  painter.setPen(pen);
  // QRect's right() and bottom() are the last pixels inside, so 1 is added to get the outer edge.
  // For a cell 100 wide from 0, r is 100 and the 3-pixel pen centred on 98 covers 97 to 99, still
  // inside.
  const int l = rect.left(), t = rect.top(), r = rect.right() + 1, b = rect.bottom() + 1;
  painter.drawLine(l, t + 1, r - 2, t + 1);
  painter.drawLine(r - 2, t + 1, r - 2, t + 3);
  painter.drawLine(l, t + 3, l, t + 1);
  painter.drawLine(r - 2, b - 2, l, b - 2);
  painter.drawLine(r - 2, b - 3, r - 2, b - 2);
  painter.drawLine(l, b - 2, l, b - 3);
  painter.restore();
}

void KELDATACOLUMN::SETCAPTIONWITHICON(const std::string& caption, int alignment, const QIcon& icon) {
  // A null icon keeps the present one. The icon is stored before SETCAPTION because that call
  // notifies the browser.
  if (!icon.isNull()) CAPTIONICON = icon;
  SETCAPTION(caption, alignment);
}

void KELDATACOLUMN::CAPTIONBUTTON(int, int, const std::string& text, int, const std::string& bitmap) {
  captionButton_ = true;
  captionButtonText_ = text;
  // An empty name keeps the bitmap already set, whereas CAPTIONBITMAP clears it.
  if (!bitmap.empty()) captionBitmap_ = QIcon(gui::loadBitmap(bitmap));
  if (owner_) owner_->columnChanged(this);
}

void KELDATACOLUMN::CAPTIONBITMAP(const std::string& bitmap) {
  captionBitmap_ = bitmap.empty() ? QIcon() : QIcon(gui::loadBitmap(bitmap));
  if (owner_) owner_->columnChanged(this);
}

uint32_t KELDATACOLUMN::RETRIEVERECNO(QPoint point) const { return owner_ ? owner_->RECORDATPOINTGET(point) : 0; }

double KELDATACOLUMN::RETRIEVETAILDATANUMERIC(QPoint point) const {
  if (!owner_ || owner_->COLUMNCOUNT() == 0) return 0;
  const int row = owner_->rowAt(point.y());
  if (row < 0) return 0;
  // Reads the grid's first column whichever column is asked, and only its first 12 characters. An
  // answer of 0 can also mean that no row lies under the point.
  return text::leadingNumber(owner_->cellText(row, 0).substr(0, 12));
}

int KELDATACOLUMN::CELLWIDTH() const { return owner_ ? owner_->columnPixelWidth(width_) : 0; }
int KELDATACOLUMN::CELLHEIGHT() const { return owner_ ? owner_->CELLHEIGHT() : 0; }
