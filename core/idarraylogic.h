// IDARRAYLOGIC is a handle on one set of text ids shared by the whole program: every
// instance reads and writes the same set. Removing an id empties its slot; new ids fill the
// first empty slot. An element matches a text when it begins with that text.
#pragma once

#include <string>

#include "core/value.h"

// Adds the value to the array unless an element already matches it (a text element matches a
// text value it begins with; other values match when equal), re-using the first NIL slot.
Array& AADDNILUNIQUE(Array& array, const Value& value);

class IDARRAYLOGIC {
 public:
  IDARRAYLOGIC() { INIT(); }
  virtual ~IDARRAYLOGIC() = default;

  // Creates the shared set when it does not exist yet.
  void INIT();
  virtual void INSERT(const std::string& id);
  virtual bool ISTRUE(const std::string& id) const;
  // Empties the first element that matches the id.
  virtual void REMOVE(const std::string& id);
  // Drops the shared set when it holds no id any more; otherwise leaves it for the others.
  void DESTROY();

  // The shared set, or nullptr while it does not exist.
  static const Array* sharedSet();
};
