// The name of the account the program runs under, from the system's user database.
#pragma once

#include <string>
#include <string_view>

namespace sys {

// The account's full name (the first field of its comment in the user database), else its
// login name; "" when the database has no entry for this process's user. In 1252 bytes: a full
// name with a character 1252 cannot hold gives way to the login name.
std::string accountName();

// The same for one entry of the user database: its comment (GECOS) and login name as stored.
std::string accountNameOf(std::string_view gecos, std::string_view login);

// Whether this process runs as the superuser, whom no permission check refuses.
bool runsAsSuperuser();
// When this process runs as the superuser in another account's home (HOME a folder of that
// account's, as `sudo -E` or a plain `su` leave it): that account's login name; else "".
std::string homeOwnerWhenSuperuserInAnothersHome();
// This process's effective user id: the owner of the files it makes.
unsigned effectiveUserId();
// The login name of this process's user (its effective user id), else "user <uid>".
std::string loginName();
// The login name of the account with that user id, else "user <uid>".
std::string loginNameOf(unsigned uid);
// How every text shows a file's permissions and owner: "mode 0444, owned by ann".
std::string modeAndOwnerText(unsigned mode, unsigned uid);

}  // namespace sys
