// A table file family whose file steps can be made to fail: the n-th call of a step (from 1)
// answers failWith (EIO, as a failing disk would, unless told otherwise). The backup's copies
// and the copies that put a file back are counted together, in the order they are made.
#pragma once

#include <cerrno>
#include <string>

#include "data/filefamily.h"

class FailingFamily : public data::FILEFAMILY {
 public:
  using data::FILEFAMILY::FILEFAMILY;
  int failCopyAt = 0;
  int failRenameAt = 0;
  int failWith = EIO;

 protected:
  int copyOne(const std::string& from, const std::string& to) override {
    return ++copies_ == failCopyAt ? failWith : data::FILEFAMILY::copyOne(from, to);
  }
  int backupCopyOne(const sys::FolderHandle& into, const sys::FolderHandle& source, const std::string& from,
                    const std::string& to, std::string& temporary) override {
    return ++copies_ == failCopyAt ? failWith : data::FILEFAMILY::backupCopyOne(into, source, from, to, temporary);
  }
  int renameOne(const std::string& from, const std::string& to) override {
    return ++renames_ == failRenameAt ? failWith : data::FILEFAMILY::renameOne(from, to);
  }

 private:
  int copies_ = 0;
  int renames_ = 0;
};
