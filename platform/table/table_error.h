// Failures inside the engine: a damaged or unreadable file, a refused operation.
#pragma once

#include <stdexcept>
#include <string>

namespace xbase {

// Thrown by the engine's inner classes; the DBSERVER facade turns it into a false answer
// with the message kept for the caller. `what()` is a sentence a user can read, naming the
// file and the damage ("NoteKeep.cdx: page at offset 1536 has 900 keys").
class TableError : public std::runtime_error {
 public:
  explicit TableError(const std::string& message, int osError = 0) : std::runtime_error(message), osError_(osError) {}
  int osError() const { return osError_; }

 private:
  int osError_;
};

// The table is held elsewhere, not damaged: another handle holds it exclusively, holds it open
// while this one asked for it alone, or was still in the middle of a change when the wait for it
// ended. Nothing is marked damaged by it; the next look, once the other is done, judges again.
class InUseError : public TableError {
 public:
  using TableError::TableError;
};

}  // namespace xbase
