// The program: records its arguments and hands over to the entry function, which runs the notes
// application's object from start-up to exit.
#include <memory>

#include "app/start.h"
#include "notes/shell/qivapp.h"
#include "platform/system/file_system.h"
#include "platform/system/process_arguments.h"

int main(int argc, char** argv) {
  sys::setCreationMask(077);  // notes, backups, settings and logs are the user's alone: created 0600 / 0700
  sys::ProcessArguments::set(argc, argv);
  return START(argc, argv, [] { return std::make_unique<QIVAPP>(); });
}
