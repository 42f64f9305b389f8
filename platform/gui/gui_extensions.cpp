#include "platform/gui/gui_extensions.h"

#include <cstdlib>

#include <QDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextCursor>
#include <QTextEdit>

#include "platform/gui/child_window.h"
#include "platform/gui/text_boundary.h"

uint32_t COLORRGB(const QColor& colour) {
  return static_cast<uint32_t>(colour.red()) + static_cast<uint32_t>(colour.green()) * 256u +
         static_cast<uint32_t>(colour.blue()) * 65536u;
}

bool CONTROLISENABLED(const QWidget* control) { return control && control->isEnabled(); }

FONTDESCRIPTION FONTDESCRIPTION::of(const QFont& font) {
  FONTDESCRIPTION d;
  d.HEIGHT = -FONTHEIGHTGET(font);
  d.WEIGHT = static_cast<uint16_t>(font.weight());  // the same 100..900 scale
  d.FACENAME = font.family().toStdString();
  d.PITCHANDFAMILY = font.fixedPitch() ? 1 : 2;
  return d;
}

int32_t FONTHEIGHTGET(const QFont& font) { return std::abs(QFontInfo(font).pixelSize()); }

QSize SCREENDIMENSION() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->size() : QSize();
}

std::string MEMOSELECTIONGET(const QWidget* edit) {
  QString selected;
  if (auto* e = qobject_cast<const QLineEdit*>(edit)) selected = e->selectedText();
  else if (auto* e = qobject_cast<const QTextEdit*>(edit)) selected = e->textCursor().selectedText();
  else if (auto* e = qobject_cast<const QPlainTextEdit*>(edit)) selected = e->textCursor().selectedText();
  // The text cursor marks line breaks in a selection with the paragraph separator.
  selected.replace(QChar(0x2029), QStringLiteral("\r\n"));
  return gui::fromQt(selected).value_or(std::string());
}

int32_t GETWIDTHBYDC(const QWidget* window, const std::string& text) {
  if (!window) return -1;
  const QFontMetrics metrics(window->font());
  int32_t width = metrics.horizontalAdvance(gui::toQt(text));
  const bool isWindow = window->isWindow() || qobject_cast<const gui::ChildWindow*>(window) ||
                        qobject_cast<const QDialog*>(window) || qobject_cast<const QMainWindow*>(window);
  if (!isWindow) width -= static_cast<int32_t>(text.size());
  return width;
}
