// The table engine's one seam for tests: the points between two looks of the engine at a file
// where another writer's change may land, so that a test can make it land exactly there. The
// engine calls the seams in force at each point; the program installs none, and the seams it
// runs with then do nothing.
#pragma once

namespace xbase {

class TableSeams {
 public:
  virtual ~TableSeams() = default;
  // Every reload of an index, between its look at the change counter and its measure of the
  // file, where another writer may grow the file and move the counter.
  virtual void reloadBetweenCounterAndSize() {}
  // The end of every index update that changed pages, before any of them is written: a test
  // may throw here to fail the update where a page that cannot be written would.
  virtual void beforeIndexPagesWritten() {}

  // The seams in force: those that do nothing, or those a test put in force with use (nullptr
  // puts the idle ones back); use answers the seams it replaced.
  static TableSeams& current();
  static TableSeams* use(TableSeams* seams);
};

}  // namespace xbase
