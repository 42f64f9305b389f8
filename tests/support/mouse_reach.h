// Whether the mouse reaches a window's controls: a click in the centre of each enabled, visible
// control must land on that control (or on a part of it, the edit of a combo box), not on a
// control stacked above it. The widget under the point is found as Qt routes a click to it.
//   controlsUnreached(window, controls): one readable line per control a click misses.
// A group box is not clicked: its inside belongs to the controls it frames. Two controls laid
// in one place (each covering most of the other: a masked and a plain password box) are
// alternatives a window shows one at a time, and neither is said to hide the other.
#pragma once

#include <string>
#include <vector>

#include <QGroupBox>
#include <QWidget>

#include "platform/gui/controls.h"

namespace testing_gui {

namespace reach_detail {

inline long long area(const QRect& r) { return r.isEmpty() ? 0 : static_cast<long long>(r.width()) * r.height(); }

inline bool onePlace(const QWidget* a, const QWidget* b) {
  const QRect both = a->geometry().intersected(b->geometry());
  return a->parentWidget() == b->parentWidget() && area(both) * 5 >= area(a->geometry()) * 4 &&
         area(both) * 5 >= area(b->geometry()) * 4;
}

}  // namespace reach_detail

inline std::vector<std::string> controlsUnreached(QWidget* window, const gui::Controls& controls) {
  std::vector<std::string> out;
  for (int id : controls.ids()) {
    QWidget* control = controls.widget(id);
    if (!control || control == window || !control->isEnabled() || control->isHidden()) continue;
    if (control->testAttribute(Qt::WA_TransparentForMouseEvents) || qobject_cast<QGroupBox*>(control)) continue;
    const QPoint centre = control->mapTo(window, control->rect().center());
    QWidget* hit = window->childAt(centre);
    if (hit == control || (hit && control->isAncestorOf(hit))) continue;
    QWidget* above = hit;
    while (above && controls.idOf(above) == 0) above = above->parentWidget();
    if (above && above != window && reach_detail::onePlace(control, above)) continue;
    const std::string reached = above && above != window ? controls.nameOf(controls.idOf(above))
                                : hit                    ? std::string(hit->metaObject()->className())
                                                         : std::string("nothing");
    out.push_back(controls.nameOf(id) + ": a click in its centre reaches " + reached);
  }
  return out;
}

}  // namespace testing_gui
