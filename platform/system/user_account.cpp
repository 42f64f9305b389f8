/*
 * Looks up accounts in the system's user database and turns the entries into names and short
 * texts. Each lookup has a buffer of its own that the entry's strings point into, so they are
 * copied out before it goes. accountName asks for the real user id, loginName and the superuser
 * checks for the effective one; the two can differ.
 */
#include "platform/system/user_account.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/runtime/cp1252.h"
#include "platform/runtime/text_basics.h"

namespace sys {

// For "Ann Lee,12,555" the first candidate is "Ann Lee"; ",12" gives an empty one, and the login
// is tried.
std::string accountNameOf(std::string_view gecos, std::string_view login) {
  // The comment is "full name,room,work phone,home phone,other"; only the name is wanted.
  const std::string_view fullName = gecos.substr(0, gecos.find(','));
  for (std::string_view candidate : {fullName, login}) {
    const runtime::Cp1252::Encoded bytes = runtime::Cp1252::fromUtf8(candidate);
    if (!bytes) continue;
    const std::string name = text::trim(bytes.bytes);
    if (!name.empty()) return name;
  }
  return {};
}

std::string accountName() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // A missing entry is no error to getpwuid_r: it returns 0 and leaves found null.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return {};
  return accountNameOf(found->pw_gecos ? found->pw_gecos : "", found->pw_name ? found->pw_name : "");
}

std::string loginNameOf(unsigned uid) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(static_cast<uid_t>(uid), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_name && *found->pw_name)
    return found->pw_name;
  return "user " + std::to_string(uid);
}

std::string modeAndOwnerText(unsigned mode, unsigned uid) {
  char octal[8];
  std::snprintf(octal, sizeof octal, "%04o", mode & 07777U);
  return std::string("mode ") + octal + ", owned by " + loginNameOf(uid);
}

bool runsAsSuperuser() { return ::geteuid() == 0; }

unsigned effectiveUserId() { return static_cast<unsigned>(::geteuid()); }

std::string loginName() { return loginNameOf(::geteuid()); }

std::string homeOwnerWhenSuperuserInAnothersHome() {
  if (::geteuid() != 0) return {};
  const char* home = std::getenv("HOME");
  struct stat st {};
  // A home that belongs to user 0 is the superuser's own and gives no name.
  if (!home || !*home || ::stat(home, &st) != 0 || st.st_uid == 0) return {};
  return loginNameOf(st.st_uid);
}

}  // namespace sys
