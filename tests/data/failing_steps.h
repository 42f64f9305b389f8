// The family copy's steps (copy, rename, removal) made to fail, or the process to end, at a
// step a test chooses: each step is shown to at (its kind and the name it makes, renames to or
// removes) and taken only when at answers 0; otherwise its answer is the step's errno. In force
// while the object lives.
#pragma once

#include <functional>
#include <string>

#include "data/family_backup.h"

class FailingSteps : public data::FamilySteps {
 public:
  enum class Kind { Copy, Rename, Remove };
  std::function<int(Kind kind, const std::string& name)> at;
  int taken = 0;       // the steps shown to at so far
  std::string folder;  // the folder of the step shown to at, as it was opened

  FailingSteps() : previous_(use(this)) {}
  ~FailingSteps() override { use(previous_); }
  FailingSteps(const FailingSteps&) = delete;
  FailingSteps& operator=(const FailingSteps&) = delete;

  int copy(const sys::FolderHandle& into, const sys::FolderHandle& source, const std::string& from,
           const std::string& temporary) override {
    if (const int error = ask(Kind::Copy, temporary, into); error != 0) return error;
    return FamilySteps::copy(into, source, from, temporary);
  }
  int rename(const sys::FolderHandle& folder, const std::string& from, const std::string& to, bool replace) override {
    if (const int error = ask(Kind::Rename, to, folder); error != 0) return error;
    return FamilySteps::rename(folder, from, to, replace);
  }
  int remove(const sys::FolderHandle& folder, const std::string& name) override {
    if (const int error = ask(Kind::Remove, name, folder); error != 0) return error;
    return FamilySteps::remove(folder, name);
  }

 private:
  int ask(Kind kind, const std::string& name, const sys::FolderHandle& in) {
    ++taken;
    folder = in.path();
    return at ? at(kind, name) : 0;
  }
  FamilySteps* previous_;
};
