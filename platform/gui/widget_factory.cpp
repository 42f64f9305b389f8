#include "platform/gui/widget_factory.h"

#include <map>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QTableView>
#include <QTextDocument>
#include <QTextEdit>
#include <QTreeWidget>

#include "platform/gui/controls.h"
#include "platform/gui/geometry.h"
#include "platform/gui/layout_table.h"
#include "platform/gui/resource_locator.h"
#include "platform/gui/spinner.h"
#include "platform/gui/text_boundary.h"
#include "platform/runtime/runtime_error.h"
#include "platform/runtime/text_basics.h"

namespace gui {

namespace {

QString caption(const ControlSpec& spec) { return QString::fromStdString(spec.caption); }

Qt::Alignment horizontal(const ControlSpec& spec, Qt::Alignment otherwise) {
  if (spec.hasStyle("center") || spec.hasStyle("centre")) return Qt::AlignHCenter;
  if (spec.hasStyle("right")) return Qt::AlignRight;
  if (spec.hasStyle("left")) return Qt::AlignLeft;
  return otherwise;
}

QWidget* makeFixedText(const ControlSpec& spec, QWidget* parent) {
  auto* label = new QLabel(caption(spec), parent);
  label->setWordWrap(!spec.hasStyle("nowrap"));
  label->setAlignment(horizontal(spec, Qt::AlignLeft) | Qt::AlignTop);
  label->setTextFormat(Qt::PlainText);
  if (spec.hasStyle("border")) label->setFrameStyle(QFrame::Box | QFrame::Plain);
  if (spec.hasStyle("sunken")) label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  return label;
}

QWidget* makeFixedIcon(const ControlSpec& spec, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setAlignment(Qt::AlignCenter);
  if (!spec.caption.empty()) {
    const QIcon icon = loadIcon(spec.caption);
    if (!icon.isNull()) {
      label->setPixmap(icon.pixmap(32, 32));
    } else if (const QPixmap bitmap = loadBitmap(spec.caption); !bitmap.isNull()) {
      // A dialog's picture (bitmaps/BMP_*) fills the place its layout gives it.
      label->setPixmap(bitmap);
      label->setScaledContents(true);
    }
  }
  return label;
}

// A picture of the bitmaps, drawn over the control's whole rectangle.
QWidget* makeFixedBitmap(const ControlSpec& spec, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setScaledContents(true);
  if (!spec.caption.empty()) label->setPixmap(loadBitmap(spec.caption));
  return label;
}

QWidget* makeSingleLineEdit(const ControlSpec& spec, QWidget* parent) {
  auto* edit = new QLineEdit(caption(spec), parent);
  edit->setReadOnly(spec.hasStyle("readonly"));
  edit->setAlignment(horizontal(spec, Qt::AlignLeft) | Qt::AlignVCenter);
  if (spec.hasStyle("password")) edit->setEchoMode(QLineEdit::Password);
  if (!spec.hasStyle("border")) edit->setFrame(spec.hasStyle("frame"));
  guardCp1252(edit);
  return edit;
}

QWidget* makeMultiLineEdit(const ControlSpec& spec, QWidget* parent, bool rich) {
  auto* edit = new QTextEdit(parent);
  edit->setAcceptRichText(rich);
  edit->setReadOnly(spec.hasStyle("readonly"));
  // Without horizontal scrolling the platform's multi-line edit wraps at the control's edge.
  edit->setLineWrapMode(spec.hasStyle("autohscroll") ? QTextEdit::NoWrap : QTextEdit::WidgetWidth);
  edit->setHorizontalScrollBarPolicy(spec.hasStyle("hscroll") ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  edit->setVerticalScrollBarPolicy(spec.hasStyle("vscroll") ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  if (!spec.hasStyle("border")) edit->setFrameStyle(QFrame::NoFrame);
  QTextOption option = edit->document()->defaultTextOption();
  option.setAlignment(horizontal(spec, Qt::AlignLeft));
  edit->document()->setDefaultTextOption(option);
  edit->setPlainText(caption(spec));
  if (!rich) guardCp1252(edit);
  return edit;
}

QWidget* makePushButton(const ControlSpec& spec, QWidget* parent) {
  auto* button = new QPushButton(caption(spec), parent);
  button->setAutoDefault(true);
  return button;
}

QWidget* makeCheckBox(const ControlSpec& spec, QWidget* parent) {
  auto* box = new QCheckBox(caption(spec), parent);
  box->setChecked(spec.hasStyle("checked"));
  return box;
}

QWidget* makeRadioButton(const ControlSpec& spec, QWidget* parent) {
  auto* button = new QRadioButton(caption(spec), parent);
  button->setChecked(spec.hasStyle("checked"));
  return button;
}

QWidget* makeGroupBox(const ControlSpec& spec, QWidget* parent) { return new QGroupBox(caption(spec), parent); }

QWidget* makeListBox(const ControlSpec& spec, QWidget* parent) {
  auto* list = new QListWidget(parent);
  if (spec.hasStyle("multiple")) list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  if (spec.hasStyle("sort")) list->setSortingEnabled(true);
  return list;
}

QWidget* makeComboBox(const ControlSpec& spec, QWidget* parent) {
  auto* combo = new QComboBox(parent);
  combo->setEditable(spec.hasStyle("dropdown") || spec.hasStyle("editable"));
  if (combo->isEditable()) guardCp1252(combo->lineEdit());
  return combo;
}

QWidget* makeProgressBar(const ControlSpec&, QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setTextVisible(false);
  return bar;
}

QWidget* makeTree(const ControlSpec& spec, QWidget* parent) {
  auto* tree = new QTreeWidget(parent);
  tree->setHeaderHidden(!spec.hasStyle("header"));
  return tree;
}

QWidget* makeGrid(const ControlSpec&, QWidget* parent) {
  auto* grid = new QTableView(parent);
  grid->verticalHeader()->setVisible(false);
  return grid;
}

QWidget* makeLine(const ControlSpec& spec, QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(spec.hasStyle("vertical") ? QFrame::VLine : QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

std::map<std::string, WidgetFactory::Creator>& creators() {
  static std::map<std::string, WidgetFactory::Creator> map = [] {
    std::map<std::string, WidgetFactory::Creator> m;
    m["fixedtext"] = makeFixedText;
    m["fixedicon"] = makeFixedIcon;
    m["fixedbitmap"] = makeFixedBitmap;
    m["singlelineedit"] = makeSingleLineEdit;
    m["multilineedit"] = [](const ControlSpec& s, QWidget* p) { return makeMultiLineEdit(s, p, false); };
    m["richedit"] = [](const ControlSpec& s, QWidget* p) { return makeMultiLineEdit(s, p, true); };
    m["pushbutton"] = makePushButton;
    m["checkbox"] = makeCheckBox;
    m["radiobutton"] = makeRadioButton;
    m["radiobuttongroup"] = makeGroupBox;
    m["groupbox"] = makeGroupBox;
    m["listbox"] = makeListBox;
    m["combobox"] = makeComboBox;
    m["progressbar"] = makeProgressBar;
    m["treeview"] = makeTree;
    m["listview"] = makeTree;
    m["grid"] = makeGrid;
    m["line"] = makeLine;
    m["horizontalspinner"] = [](const ControlSpec&, QWidget* p) -> QWidget* { return new HorizontalSpinner(p); };
    return m;
  }();
  return map;
}

// A group of radio buttons is one stop of the tab order, at its checked button (its first
// while none is checked); the arrow keys move within the group and check as they go. Tab used
// to stop at every button, the unchecked ones too, where a Space chose another option by
// mistake.
void tabStopAtChecked(QButtonGroup* group) {
  const QList<QAbstractButton*> buttons = group->buttons();
  QAbstractButton* stop = group->checkedButton();
  if (!stop && !buttons.isEmpty()) stop = buttons.front();
  for (QAbstractButton* button : buttons) button->setFocusPolicy(button == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

// Radio buttons standing inside a group box belong to that group; the others to the form.
void groupRadioButtons(QWidget* form, const std::vector<std::pair<QGroupBox*, QRect>>& groups,
                       const std::vector<std::pair<QRadioButton*, QRect>>& radios) {
  std::map<QGroupBox*, QButtonGroup*> made;
  QButtonGroup* loose = nullptr;
  std::map<QButtonGroup*, bool> allTabStops;
  for (const auto& [radio, rect] : radios) {
    QGroupBox* owner = nullptr;
    for (const auto& [group, area] : groups)
      if (area.contains(rect.center())) owner = group;
    QButtonGroup*& bg = owner ? made[owner] : loose;
    if (!bg) bg = new QButtonGroup(owner ? static_cast<QObject*>(owner) : form);
    // The group decides which button is checked; auto-exclusive also lets the arrow keys reach
    // the buttons that are no tab stop.
    radio->setAutoExclusive(true);
    bg->addButton(radio);
    auto stops = allTabStops.try_emplace(bg, true).first;
    stops->second = stops->second && (radio->focusPolicy() & Qt::TabFocus);
  }
  // A group with a button the layout keeps out of the tab order is left as the layout says.
  for (const auto& [bg, stops] : allTabStops) {
    if (!stops) continue;
    tabStopAtChecked(bg);
    QObject::connect(bg, &QButtonGroup::buttonToggled, bg, [group = bg] { tabStopAtChecked(group); });
  }
}

}  // namespace

void WidgetFactory::registerClass(std::string className, Creator creator) {
  creators()[text::lower(className)] = std::move(creator);
}

bool WidgetFactory::knows(std::string_view className) { return creators().count(text::lower(className)) != 0; }

void WidgetFactory::substituteFaces() {
  static const bool done = [] {
    // The layouts were drawn in the original platform's dialog faces. Liberation's faces
    // (fonts-liberation2) have the widths of Arial, Times New Roman and Courier New, the
    // nearest to those; DejaVu, wider, stands in where they are missing. A face installed
    // under its own name is used as it is.
    const QStringList sans{QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")};
    const QStringList serif{QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")};
    const QStringList mono{QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")};
    for (const char* face :
         {"MS Sans Serif", "Microsoft Sans Serif", "MS Shell Dlg", "MS Shell Dlg 2", "Arial", "Small Fonts"})
      QFont::insertSubstitutions(QString::fromLatin1(face), sans);
    QFont::insertSubstitutions(QStringLiteral("Times New Roman"), serif);
    QFont::insertSubstitutions(QStringLiteral("Courier New"), mono);
    return true;
  }();
  (void)done;
}

QFont WidgetFactory::font(const FontSpec& spec, const QFont& fallback) {
  substituteFaces();
  QFont f = fallback;
  if (!spec.face.empty()) {
    f.setFamily(QString::fromStdString(spec.face));
    f.setStyleHint(QFont::SansSerif);
  }
  if (spec.points > 0) f.setPointSize(spec.points);
  if (spec.bold) f.setBold(true);
  if (spec.italic) f.setItalic(true);
  return f;
}

QRect WidgetFactory::toPixels(const LayoutTable& table, const QRect& rect, const QFont& formFont) {
  return table.dialogUnits() ? dialogUnitsToPixels(rect, formFont) : rect;
}

QWidget* WidgetFactory::create(const ControlSpec& spec, QWidget* parent, const QRect& pixels, const QFont& formFont) {
  auto it = creators().find(text::lower(spec.className));
  if (it == creators().end())
    throw runtime::RuntimeError(
        runtime::GenCode::Argument,
        "Unknown control class \"" + spec.className + "\" for control " + std::to_string(spec.id) + " " + spec.name);
  QWidget* w = it->second(spec, parent);
  if (!spec.name.empty()) w->setObjectName(QString::fromStdString(spec.name));
  if (!spec.font.empty()) w->setFont(font(spec.font, formFont));
  w->setGeometry(pixels);
  if (spec.hasStyle("disabled")) w->setEnabled(false);
  if (spec.hasStyle("hidden")) w->setVisible(false);
  if (spec.hasStyle("notabstop")) w->setFocusPolicy(Qt::ClickFocus);
  // Every push button class, registered ones too, is the form's default where its style says.
  if (auto* button = qobject_cast<QPushButton*>(w); button && spec.hasStyle("default")) {
    button->setAutoDefault(true);
    button->setDefault(true);
  }
  // A group box is drawn round controls made before it as well as after: it stands below them,
  // or its empty inside would take their mouse clicks.
  if (qobject_cast<QGroupBox*>(w)) w->lower();
  return w;
}

void WidgetFactory::build(const LayoutTable& table, QWidget* form, Controls& controls) {
  const QFont formFont = font(table.font, form->font());
  form->setFont(formFont);
  if (!table.name.empty()) form->setObjectName(QString::fromStdString(table.name));
  const QSize size = table.dialogUnits() ? dialogUnitsToPixels(table.rect.size(), formFont) : table.rect.size();
  if (!size.isEmpty()) form->resize(size);
  if (form->isWindow()) form->setWindowTitle(QString::fromStdString(table.caption));

  std::vector<std::pair<QGroupBox*, QRect>> groups;
  std::vector<std::pair<QRadioButton*, QRect>> radios;
  for (const ControlSpec& spec : table.controls) {
    const QRect pixels = toPixels(table, spec.rect, formFont);
    QWidget* w = create(spec, form, pixels, formFont);
    controls.add(spec.id, spec.name, w);
    if (auto* g = qobject_cast<QGroupBox*>(w)) groups.emplace_back(g, pixels);
    if (auto* r = qobject_cast<QRadioButton*>(w)) radios.emplace_back(r, pixels);
  }
  if (!radios.empty()) groupRadioButtons(form, groups, radios);
  // Below every control, group boxes keep their file order among themselves: a box drawn
  // inside another stands above it.
  for (auto it = groups.rbegin(); it != groups.rend(); ++it) it->first->lower();
}

}  // namespace gui
