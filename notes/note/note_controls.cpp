// The note windows' own controls, known to the widget factory wherever the notes library is
// linked, so that layouts name them by class: MULTILINEEDITACTION and LISTBOXTOPICS.
#include <QTextEdit>

#include "notes/note/listboxtopics.h"
#include "notes/note/multilineeditaction.h"
#include "platform/gui/layout_table.h"
#include "platform/gui/widget_factory.h"

namespace {

void registerNoteControls() {
  gui::WidgetFactory::registerClass("MULTILINEEDITACTION", [](const gui::ControlSpec& spec, QWidget* parent) {
    auto* edit = new MULTILINEEDITACTION(parent);
    edit->setVerticalScrollBarPolicy(spec.hasStyle("vscroll") ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (!spec.hasStyle("border")) edit->setFrameStyle(QFrame::NoFrame);
    return edit;
  });
  gui::WidgetFactory::registerClass("LISTBOXTOPICS", [](const gui::ControlSpec& spec, QWidget* parent) {
    auto* list = new LISTBOXTOPICS(parent);
    list->setVerticalScrollBarPolicy(spec.hasStyle("vscroll") ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    return list;
  });
}

[[maybe_unused]] const bool noteControlsRegistered = (registerNoteControls(), true);

}  // namespace
