// A table file family whose file steps can be made to fail: the n-th call of a step (from 1)
// answers failWith (EIO, as a failing disk would, unless told otherwise). The backup's copies
// (made through the family copy's steps) and the copies that put a file back are counted
// together, in the order they are made.
#pragma once

#include <cerrno>
#include <string>

#include "data/filefamily.h"
#include "tests/data/failing_steps.h"

class FailingFamily : public data::FILEFAMILY {
 public:
  FailingFamily(const void* owner, const std::string& baseName, const std::vector<std::string>& extensions,
                const std::string& backupFolder, data::DataApp* app = nullptr)
      : data::FILEFAMILY(owner, baseName, extensions, backupFolder, app) {
    steps_.at = [this](FailingSteps::Kind kind, const std::string&) {
      return kind == FailingSteps::Kind::Copy && ++copies_ == failCopyAt ? failWith : 0;
    };
  }
  int failCopyAt = 0;
  int failRenameAt = 0;
  int failWith = EIO;

 protected:
  int copyOne(const std::string& from, const std::string& to) override {
    return ++copies_ == failCopyAt ? failWith : data::FILEFAMILY::copyOne(from, to);
  }
  int renameOne(const std::string& from, const std::string& to) override {
    return ++renames_ == failRenameAt ? failWith : data::FILEFAMILY::renameOne(from, to);
  }

 private:
  int copies_ = 0;
  int renames_ = 0;
  FailingSteps steps_;
};
