// The file steps of a family copy, a swap and the finishing of an interrupted one: the one seam
// through which a test makes a step fail (its errno answered) or the process end at it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/system/folder_handle.h"
#include "platform/system/open_file.h"

namespace data {

// Every copy, rename and removal of a family copy or swap and of the finishing of an
// interrupted one goes through the steps in force.
class FamilySteps {
 public:
  virtual ~FamilySteps() = default;
  // Copies the regular file from of source into the new file temporary of into
  // (sys::FolderHandle::copyInto).
  virtual int copy(const sys::FolderHandle& into, const sys::FolderHandle& source, const std::string& from,
                   const std::string& temporary);
  // Renames from to to within folder (sys::FolderHandle::rename).
  virtual int rename(const sys::FolderHandle& folder, const std::string& from, const std::string& to, bool replace);
  // Removes the file name of folder.
  virtual int remove(const sys::FolderHandle& folder, const std::string& name);
  // Adds the line text (a stage of the run: "placing ...", "placed") to the open journal at
  // offset and flushes it; written tells how far the write came.
  virtual int note(sys::OpenFile& journal, std::uint64_t offset, const std::string& text, std::size_t& written);
  // How far a journal being made came: made empty under its name being made, written whole and
  // flushed there, put under its own name (before the other runs are looked for).
  enum class JournalStage { Made, Written, Named };
  // Told of each stage of a journal made in folder under name; a test holds or ends the process
  // there.
  virtual void journalMade(const sys::FolderHandle& folder, const std::string& name, JournalStage stage);

  // The steps in force: the real ones, or those a test put in force with use (nullptr puts the
  // real ones back); use answers the steps it replaced.
  static FamilySteps& current();
  static FamilySteps* use(FamilySteps* steps);
};

}  // namespace data
