/*
 * Swaps a window's cursor for one loaded from a file and back again, with the program-wide busy
 * pointer as fallback. VALID gates both directions, so a second switch on cannot overwrite the
 * saved cursor. The action calls sit on top of the switches and track the fallback in systemBusy_,
 * so one on is matched by one off.
 */
#include "platform/gui/pointeranimated.h"

#include <filesystem>

#include <QWidget>

#include "platform/gui/busy_pointer.h"

POINTERANIMATED::POINTERANIMATED(const std::string& path) {
  std::error_code ec;
  if (!path.empty() && std::filesystem::is_regular_file(path, ec)) {
    ANIFILE = path;
    FILEAVAILABLE = true;
    POINTERON = false;
  }
}

POINTERANIMATED::~POINTERANIMATED() {
  if (systemBusy_) gui::BusyPointer::off();
}

bool POINTERANIMATED::VALID(bool expected) {
  if (FILEAVAILABLE && POINTERON == expected) {
    POINTERON = !expected;
    return true;
  }
  return false;
}

bool POINTERANIMATED::CURSORANIMATEDSET() {
  PTRCURSORANIMATED = gui::loadCursorFile(ANIFILE);
  return PTRCURSORANIMATED.has_value();
}

bool POINTERANIMATED::DESTROY(QWidget* window) {
  if (PTRCURSORPREVIOUS) {
    if (window) {
      if (hadCursor) window->setCursor(*PTRCURSORPREVIOUS);
      else window->unsetCursor();
    }
    PTRCURSORPREVIOUS.reset();
  }
  if (PTRCURSORANIMATED) {
    PTRCURSORANIMATED.reset();
    return true;
  }
  return false;
}

bool POINTERANIMATED::switchOn(QWidget* window) {
  if (!VALID(false)) return false;
  if (window) {
    // cursor() also answers an inherited cursor; without this flag, switching off would pin that
    // one on the window.
    hadCursor = window->testAttribute(Qt::WA_SetCursor);
    PTRCURSORPREVIOUS = window->cursor();
  }
  if (CURSORANIMATEDSET() && window) window->setCursor(*PTRCURSORANIMATED);
  return true;
}

bool POINTERANIMATED::switchOff(QWidget* window) {
  if (!VALID(true)) return false;
  DESTROY(window);
  return true;
}

void POINTERANIMATED::actionOn(QWidget* window) {
  switchOn(window);
  // A file that exists but fails to load leaves POINTERON true without a cursor, hence both tests.
  if ((POINTERON && PTRCURSORANIMATED) || systemBusy_) return;
  systemBusy_ = true;
  gui::BusyPointer::on();
}

void POINTERANIMATED::actionOff(QWidget* window) {
  switchOff(window);
  if (!systemBusy_) return;
  systemBusy_ = false;
  gui::BusyPointer::off();
}
