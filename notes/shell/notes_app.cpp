/*
 * Finds the notes application by a cast from the running services or a window's application
 * member, and hands out the data servers after first trying to open one.
 */
#include "notes/shell/notes_app.h"

#include <stdexcept>

#include "app/app_services.h"
#include "app/autoopen.h"
#include "core/kelcrypt.h"
#include "data/ds_notes.h"
#include "data/ds_projects.h"

namespace notes {

NotesApp::NotesApp() = default;

NotesApp::~NotesApp() = default;

NotesApp* NotesApp::running() { return dynamic_cast<NotesApp*>(app::services()); }

NotesApp* NotesApp::of(app::DialogApp* app) {
  NotesApp* notes = dynamic_cast<NotesApp*>(app);
  if (!notes) throw std::logic_error("A notes window is made only by the notes application.");
  return notes;
}

data::DS_NOTES* NotesApp::notesServer() {
  // The order is set again only after a successful open here; a server already in use keeps its
  // order.
  if (NOTESSERVER && !NOTESSERVER->USED() && NOTESSERVER->OPENIFFREE()) NOTESSERVER->ORDERSAVE("NoteCode");
  return NOTESSERVER.get();
}

data::DS_PROJECTS* NotesApp::projectsServer() {
  if (PROJECTSSERVER) PROJECTSSERVER->OPENIFFREE();
  return PROJECTSSERVER.get();
}

}  // namespace notes
