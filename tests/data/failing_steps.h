// The family copy's steps (copy, rename, removal, a line of the journal) made to fail, or the
// process to end, at a step a test chooses: each step is shown to at (its kind and the name it
// makes, renames to or removes; a journal line's first word) and taken only when at answers 0;
// otherwise its answer is the step's errno. A journal line is written before its failure is
// answered, as when the write reached the file but its flush failed. In force while the object
// lives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "data/family_steps.h"

class FailingSteps : public data::FamilySteps {
 public:
  enum class Kind { Copy, Rename, Remove, Note };
  std::function<int(Kind kind, const std::string& name)> at;
  int taken = 0;       // the steps shown to at so far
  std::string folder;  // the folder of the step shown to at, as it was opened
  // Shown each stage of a journal being made (its folder and name), apart from the steps at counts.
  std::function<void(const std::string& folder, const std::string& name, JournalStage stage)> onJournal;

  FailingSteps() : previous_(use(this)) {}
  ~FailingSteps() override { use(previous_); }
  FailingSteps(const FailingSteps&) = delete;
  FailingSteps& operator=(const FailingSteps&) = delete;

  int copy(const sys::FolderHandle& into, const sys::FolderHandle& source, const std::string& from,
           const std::string& temporary) override {
    if (const int error = ask(Kind::Copy, temporary, into.path()); error != 0) return error;
    return FamilySteps::copy(into, source, from, temporary);
  }
  int rename(const sys::FolderHandle& in, const std::string& from, const std::string& to, bool replace) override {
    if (const int error = ask(Kind::Rename, to, in.path()); error != 0) return error;
    return FamilySteps::rename(in, from, to, replace);
  }
  int remove(const sys::FolderHandle& in, const std::string& name) override {
    if (const int error = ask(Kind::Remove, name, in.path()); error != 0) return error;
    return FamilySteps::remove(in, name);
  }
  void journalMade(const sys::FolderHandle& in, const std::string& name, JournalStage stage) override {
    if (onJournal) onJournal(in.path(), name, stage);
  }
  int note(sys::OpenFile& journal, std::uint64_t offset, const std::string& text, std::size_t& written) override {
    const int error = FamilySteps::note(journal, offset, text, written);
    const std::string in = journal.path().substr(0, journal.path().rfind('/') + 1);
    if (const int failure = ask(Kind::Note, text.substr(0, text.find_first_of(" \n")), in); failure != 0)
      return failure;
    return error;
  }

 private:
  int ask(Kind kind, const std::string& name, const std::string& in) {
    ++taken;
    folder = in;
    return at ? at(kind, name) : 0;
  }
  FamilySteps* previous_;
};
