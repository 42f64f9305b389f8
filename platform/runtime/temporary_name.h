// The one way a temporary file is named, for every layer that writes a file aside and renames
// it into place (the table engine, the system layer's writers and copies).
#pragma once

#include <functional>
#include <string>

namespace runtime {

// The name of a new hidden file that is to take the place of the file name (a single
// component): ".~", eight random characters drawn from the system's random source, which
// nobody can guess and plant beforehand, "." and name, so that it ends as the file it becomes
// does (the table engine tells its files by their extensions). 0, or the errno value when the system gives no
// random bytes; then temporary is empty: a name made without them (a process number and a
// counter) could be guessed, so there is no fallback. The caller creates the file with O_EXCL
// and asks again for a name that is taken.
int temporaryNameFor(const std::string& name, std::string& temporary);

// How many names a writer tries before it gives up on a folder where every one is taken.
inline constexpr int kTemporaryNameAttempts = 100;

// The one create-and-retry around temporaryNameFor, for every writer: create is asked to make
// the file under each new name (O_EXCL: 0, or the errno value, EEXIST for a name that is
// taken) until it answers anything but EEXIST, at most kTemporaryNameAttempts times. 0 with the
// name made in temporary; otherwise the last errno value (a failed temporaryNameFor's
// included) and temporary empty.
int createUnderTemporaryName(const std::string& name, const std::function<int(const std::string& candidate)>& create,
                             std::string& temporary);

}  // namespace runtime
