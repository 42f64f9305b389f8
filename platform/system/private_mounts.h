// A mount namespace of a process's own, for a child process that mounts what no other process
// may see: a second mount of a folder (a bind mount), which a folder check must know for the
// folder it is, whatever its path. An ordinary user gets one inside a user namespace of its own,
// mapped to the same user and group, so that the files keep their owners.
#pragma once

#include <string>

namespace sys {

// Moves the calling process (single-threaded: a forked child) into a mount namespace of its own
// whose mounts reach no other process. Answers "" or why it could not.
std::string enterPrivateMounts();

// Mounts the folder `from` a second time at the folder `to`, inside that namespace. Answers ""
// or why it could not.
std::string bindMount(const std::string& from, const std::string& to);

}  // namespace sys
