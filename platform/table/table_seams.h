// The table engine's one seam for tests: the points between two looks of the engine at a file
// where another writer's change may land, so that a test can make it land exactly there; the
// bound of every wait for another handle; and every step of file I/O, for the tests of the order
// of writes and flushes. The engine calls the seams in force at each point; the program installs
// none, and the seams it runs with then do nothing and wait 2 seconds.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace xbase {

// One step of file I/O as the seams see it, in the order the engine takes them. Header fields
// changed through a mapping count as writes.
enum class IoEvent { Read, Write, Sync, Truncate };

class TableSeams {
 public:
  virtual ~TableSeams() = default;
  // Every reload of an index, between its look at the change counter and its measure of the
  // file, where another writer may grow the file and move the counter.
  virtual void reloadBetweenCounterAndSize() {}
  // The end of every index update that changed pages, before any of them is written: a test
  // may throw here to fail the update where a page that cannot be written would.
  virtual void beforeIndexPagesWritten() {}
  // Every read of many records' keys (the catch-up of keyless records, a rebuild), between the
  // record count it was given and its measure of the data file, where another program's ZAP
  // may set the count to 0 and cut the file.
  virtual void keysBetweenCountAndLength() {}
  // How long the engine waits for another handle before it gives up (wait_policy.h): for a
  // writer caught half-way through a change, for the lock of a record it writes on its own.
  // Tests that do not want to sleep (the fuzz target) shorten it.
  virtual std::chrono::milliseconds waitForOthers() { return std::chrono::seconds(2); }
  // Every step of file I/O (noteIo, file_handle.h), on the thread that takes it.
  virtual void io(IoEvent /*event*/, const std::string& /*path*/, uint64_t /*offset*/, uint64_t /*length*/) {}

  // The seams in force: those that do nothing, or those a test put in force with use (nullptr
  // puts the idle ones back); use answers the seams it replaced. A test puts its seams in force
  // while no other thread of it uses the engine.
  static TableSeams& current();
  static TableSeams* use(TableSeams* seams);
};

}  // namespace xbase
