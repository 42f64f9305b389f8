// A table file family whose file steps can be made to fail: the n-th call of a step (from 1)
// answers failWith (EIO, as a failing disk would, unless told otherwise). The backup's copies
// (made through the family copy's steps) and COPY's are counted together, in the order they are
// made; the renames in the data folder (the swap's and its undo's) on their own.
#pragma once

#include <cerrno>
#include <functional>
#include <string>

#include "data/filefamily.h"
#include "tests/data/failing_steps.h"

class FailingFamily : public data::FILEFAMILY {
 public:
  FailingFamily(const void* owner, const std::string& baseName, const std::vector<std::string>& extensions,
                const std::string& backupFolder, data::DataApp* app = nullptr)
      : data::FILEFAMILY(owner, baseName, extensions, backupFolder, app) {
    steps_.at = [this](FailingSteps::Kind kind, const std::string&) {
      if (kind == FailingSteps::Kind::Copy) return ++copies_ == failCopyAt ? failWith : 0;
      if (kind != FailingSteps::Kind::Rename || steps_.folder != DATAFOLDER()) return 0;
      if (beforeSwapRename) beforeSwapRename();
      ++renames_;
      return renames_ == failRenameAt || renames_ == failRenameAlsoAt ? failWith : 0;
    };
  }
  int failCopyAt = 0;
  int failRenameAt = 0;
  int failRenameAlsoAt = 0;  // a second failure, in the undo of the first
  int failWith = EIO;
  std::function<void()> beforeSwapRename;  // run before each rename in the data folder

 protected:
  int copyOne(const std::string& from, const std::string& to) override {
    return ++copies_ == failCopyAt ? failWith : data::FILEFAMILY::copyOne(from, to);
  }

 private:
  int copies_ = 0;
  int renames_ = 0;
  FailingSteps steps_;
};
