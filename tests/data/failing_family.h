// A table file family whose file steps can be made to fail: the n-th call of a step (from 1)
// answers EIO, as a failing disk would.
#pragma once

#include <cerrno>
#include <string>

#include "data/filefamily.h"

class FailingFamily : public data::FILEFAMILY {
 public:
  using data::FILEFAMILY::FILEFAMILY;
  int failCopyAt = 0;
  int failRenameAt = 0;

 protected:
  int copyOne(const std::string& from, const std::string& to) override {
    return ++copies_ == failCopyAt ? EIO : data::FILEFAMILY::copyOne(from, to);
  }
  int renameOne(const std::string& from, const std::string& to) override {
    return ++renames_ == failRenameAt ? EIO : data::FILEFAMILY::renameOne(from, to);
  }

 private:
  int copies_ = 0;
  int renames_ = 0;
};
