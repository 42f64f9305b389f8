// Tables this process must not write: a table found damaged is opened read-only or not at
// all until the bar is lifted, whoever asks for it. The engine itself would otherwise write to
// a damaged table the moment it is opened for writing (an index catch-up, stray rows cut, an
// interrupted update rebuilt) and so change the very files a user is told were left alone.
#pragma once

#include <string>

namespace xbase {

class WriteBar {
 public:
  // Why a table is barred: its files are damaged, or the system would refuse to write them
  // (no permission, a read-only file system), which the start names in place of damage, or
  // another program held it when it was looked at (InUse), so that nothing is known of it yet.
  // A table barred as in use is looked at again by the next open for writing: read whole, its bar
  // goes and the open goes on; still held, the open says it is in use; damaged, it is barred as
  // damaged from then on.
  enum class Cause { Damaged, Unwritable, InUse };
  // Bars the table at path (any case of its last part; a bare name is found as tables are)
  // with the reason its opens for writing are refused with.
  static void bar(const std::string& path, const std::string& reason, Cause cause = Cause::Damaged);
  static void lift(const std::string& path);
  static void liftAll();
  // The reason the table at path is barred; empty when it is not.
  static std::string reasonFor(const std::string& path);
  // Why it is barred (Damaged when it is not).
  static Cause causeFor(const std::string& path);
};

}  // namespace xbase
