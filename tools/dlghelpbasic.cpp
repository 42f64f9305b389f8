#include "tools/dlghelpbasic.h"

#include <algorithm>
#include <cmath>

#include <QCloseEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QTextDocument>

#include "app/app_services.h"
#include "app/autoopen.h"
#include "app/window_names.h"
#include "app/window_registry.h"
#include "core/sysid.h"
#include "notes/shell/notes_app.h"
#include "notes/shell/qivshellwindow.h"
#include "platform/gui/resource_locator.h"
#include "platform/gui/text_boundary.h"
#include "tools/dlghelppopup.h"
#include "tools/richeditsyshelp.h"

// ---- the layout ----------------------------------------------------------------------------

_DLGHELPBASIC::_DLGHELPBASIC(QWidget* owner) : KELDIALOGWINDOW(owner, LAYOUT, false) {
  bindControls(controls());
  const QColor purple(64, 0, 128);
  for (QLabel* title : {_TEXT_TITLE1, _TEXT_TITLE2, _TEXT_TITLE3, _TEXT_TITLE4, _TEXT_TITLE5}) {
    QPalette palette = title->palette();
    palette.setColor(QPalette::WindowText, purple);
    title->setPalette(palette);
  }
  QPalette green = _TEXT_GREEN->palette();
  green.setColor(QPalette::WindowText, QColor(0, 128, 0));
  _TEXT_GREEN->setPalette(green);
  _RTF_TOOLTIPS->setBackground(QColor(192, 192, 192));
  // Each area shows three whole lines: its lines follow each other without paragraph gaps and
  // its height is taken from its font (the layout's rounded height cut the third line in half);
  // what does not fit scrolls, and the pop-up shows the whole text with its paragraphs.
  for (RICHEDITSYSHELP* area : {_RTF_DESC1, _RTF_DESC2, _RTF_DESC3, _RTF_DESC4, _RTF_DESC5, _RTF_TOOLTIPS}) {
    constexpr int kMargin = 2;
    area->document()->setDocumentMargin(kMargin);
    area->document()->setDefaultStyleSheet(QStringLiteral("p { margin-top: 0px; margin-bottom: 0px; }"));
    const int lines = static_cast<int>(std::ceil(3 * QFontMetricsF(area->font()).height()));
    const int needed = lines + 2 * kMargin + 2 * area->frameWidth();
    if (area->height() < needed) area->resize(area->width(), needed);
  }
  _PB_OPENDOC->setIcon(gui::loadIcon("Icon_HelpBox"));
  _PB_OPENDOC->setIconSize(_PB_OPENDOC->size() - QSize(8, 8));
  _PB_OPENDOC->setToolTip(QStringLiteral("Open Documentation HTML Help File in Browser"));
}

// ---- the screen ----------------------------------------------------------------------------

DLGHELPBASIC::DLGHELPBASIC(QIVSHELLWINDOW* shell, const std::string& code)
    : _DLGHELPBASIC(shell),
      QAPP(notes::NotesApp::of(APP)),
      HELPPOPUP(std::make_unique<UNIQUEWINDOWS>()),
      shell_(shell),
      code_(code) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowIcon(gui::loadIcon("Icon_HelpBox"));
  _RTF_TOOLTIPS->LABEL = _TEXT_TOOLTIPS->text().toStdString();
  _RTF_TOOLTIPS->VALUEGET(TOOLTIPSCODE);
  _RTF_DESC1->setFocus();
}

DLGHELPBASIC::~DLGHELPBASIC() = default;

std::vector<std::pair<QLabel*, RICHEDITSYSHELP*>> DLGHELPBASIC::areas() const {
  return {{_TEXT_TITLE1, _RTF_DESC1},
          {_TEXT_TITLE2, _RTF_DESC2},
          {_TEXT_TITLE3, _RTF_DESC3},
          {_TEXT_TITLE4, _RTF_DESC4},
          {_TEXT_TITLE5, _RTF_DESC5}};
}

void DLGHELPBASIC::TRANSLATETABLESET(std::vector<std::pair<std::string, std::string>> table) {
  translation_ = std::move(table);
  TRANSLATEACTIVE = true;
  // The areas filled before the table came (the tool-tips area is filled at once) are shown
  // translated too, as every other.
  for (RICHEDITSYSHELP* area : {_RTF_TOOLTIPS, _RTF_DESC1, _RTF_DESC2, _RTF_DESC3, _RTF_DESC4, _RTF_DESC5})
    if (!area->code().empty()) area->VALUEGET(area->code());
}

std::string DLGHELPBASIC::TRANSLATE(std::string text) const {
  for (const auto& [from, to] : translation_) {
    if (from.empty()) continue;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  }
  return text;
}

void DLGHELPBASIC::CONTROLSINIT(const std::vector<HelpArea>& list, const std::string& phrase, const std::string& code) {
  const int n = std::clamp(static_cast<int>(list.size()), 1, AREAS);
  const auto pairs = areas();
  for (int i = 0; i < n && i < static_cast<int>(list.size()); ++i) {
    auto [title, area] = pairs[static_cast<std::size_t>(i)];
    title->setText(gui::toQt(list[static_cast<std::size_t>(i)].title));
    area->LABEL = list[static_cast<std::size_t>(i)].title;
    area->VALUEGET(list[static_cast<std::size_t>(i)].code);
  }
  CONTROLSHIDE(n);
  AUTOOPENSETUP(phrase, code);
}

void DLGHELPBASIC::CONTROLSHIDE(int n) {
  n = std::clamp(n, 1, AREAS);
  if (n >= shown_) return;
  const auto pairs = areas();
  // One area with its gap goes per hidden area; what stands below the areas moves up by as
  // much, and the screen ends as much higher.
  const int step = pairs[1].second->y() - pairs[0].second->y();
  const int shrink = (shown_ - n) * step;
  const int below = pairs[static_cast<std::size_t>(shown_ - 1)].second->geometry().bottom();
  for (int i = n; i < shown_; ++i) {
    pairs[static_cast<std::size_t>(i)].first->hide();
    pairs[static_cast<std::size_t>(i)].second->hide();
  }
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (!child->isWindow() && child->y() > below) child->move(child->x(), child->y() - shrink);
  shown_ = n;
  setClientSize(QSize(width(), height() - shrink));
}

void DLGHELPBASIC::AUTOOPENSETUP(const std::string& phrase, const std::string& code) {
  const bool notAutomatically = QAPP->AUTOHELP && QAPP->AUTOHELP->REGCHECKED(code);
  _CK_AUTOOPEN->SETUP(phrase, code, notAutomatically);
  AUTOOPENOKBUTTON* ok = _DLGHELPBASIC::_PB_OK;
  ok->CHECKBOXBUDDY(_CK_AUTOOPEN);
  // A long phrase (Projects, Topics) ran the box's text on under OK: the screen widens by what
  // the row lacks, and what reaches its right edge (the areas, the lines below them) with it.
  const int lacking = _CK_AUTOOPEN->geometry().right() + 1 + ROWGAP - ok->x();
  if (lacking <= 0) return;
  const int edge = width();
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (!child->isWindow() && child != ok && child != _CK_AUTOOPEN && child->geometry().right() + 1 >= edge - ROWGAP)
      child->resize(child->width() + lacking, child->height());
  setClientSize(QSize(edge + lacking, height()));
  ok->CHECKBOXBUDDY(_CK_AUTOOPEN);
}

void DLGHELPBASIC::_PB_OPENDOC() {
  if (shell_) shell_->APPHELPFILERUN();
}

void DLGHELPBASIC::POPUP(RICHEDITSYSHELP& area) {
  const std::string name = area.LABEL;
  if (HELPPOPUP->OPENED(name)) return;
  auto* popup = new DLGHELPPOPUP(this, name, area.VALUE(), HELPPOPUP.get());
  HELPPOPUP->ADD(name, popup);
  // Beside the area, to its left, and no lower than the shell's workspace lets it stand whole.
  const QPoint at = area.mapToGlobal(QPoint(0, 0));
  const QSize size = popup->frameGeometry().size();
  int bottom = at.y() + size.height();
  if (shell_ && shell_->clientArea())
    bottom = shell_->clientArea()->mapToGlobal(QPoint(0, shell_->clientArea()->height())).y();
  const int y = std::max(0, std::min(at.y(), bottom - size.height()));
  const int x = std::max(0, at.x() - size.width());
  popup->move(x, y);
  popup->show();
}

void DLGHELPBASIC::DESTROY() {
  if (destroyed_) return;
  destroyed_ = true;
  if (HELPPOPUP) HELPPOPUP->DESTROYALL();
  if (shell_ && shell_->HELPWINDOWS) shell_->HELPWINDOWS->REMOVE(code_);
}

void DLGHELPBASIC::closeEvent(QCloseEvent* event) {
  DESTROY();
  _DLGHELPBASIC::closeEvent(event);
}

void DLGHELPBASIC::done(int result) {
  DESTROY();
  _DLGHELPBASIC::done(result);
}

// ---- opening it by window code -------------------------------------------------------------

DLGHELPBASIC* DLGHELPBASIC::OPEN(QIVSHELLWINDOW& shell, const std::string& code) {
  auto* dialog = new DLGHELPBASIC(&shell, code);
  const std::string nameTitle = shell.APP->identity() ? shell.APP->identity()->NAMETITLE(false) : std::string();
  dialog->TRANSLATETABLESET({{HelpSets::PLACEHOLDER, nameTitle}});
  if (const HelpScreen* screen = HelpSets::load().screen(code)) {
    dialog->setCaption(CAPTIONSTEM + dialog->TRANSLATE(screen->caption));
    dialog->CONTROLSINIT(screen->areas, dialog->TRANSLATE(screen->phrase), code);
  }
  // At the top right of the shell's workspace, 10 pixels in from its right edge; placed once
  // shown, when its frame has its final size.
  dialog->show();
  QWidget* canvas = shell.clientArea() ? static_cast<QWidget*>(shell.clientArea()) : &shell;
  const QPoint topRight = canvas->mapToGlobal(QPoint(canvas->width(), 0));
  dialog->move(topRight.x() - dialog->frameGeometry().width() - 10, topRight.y());
  return dialog;
}

namespace {

const WindowRegistrar dlgHelpBasicRegistered(
    WindowClassInfo::of<DLGHELPBASIC>(windownames::DLGHELPBASIC, WindowKind::Dialog)
        .shows(layouts::_dlgHelpBasic::LAYOUT)
        .opens(QIVSHELLWINDOW::HelpBasicClass([](QIVSHELLWINDOW& shell, const std::string& code) -> QWidget* {
          return DLGHELPBASIC::OPEN(shell, code);
        })));

}  // namespace
