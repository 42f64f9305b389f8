/*
 * Draws random names and retries a creation under them. Each attempt takes a fresh name, and the
 * caller receives it only once create has answered 0.
 */
#include "platform/runtime/temporary_name.h"

#include <sys/random.h>

#include <cerrno>
#include <cstddef>
#include <utility>

namespace runtime {

int temporaryNameFor(const std::string& name, std::string& temporary) {
  temporary.clear();
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[8] = {};
  std::size_t got = 0;
  // getrandom may be interrupted or give fewer bytes than asked, so the loop fills the rest from
  // got on.
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    got += static_cast<std::size_t>(n);
  }
  std::string made = ".~";
  // The - 1 leaves out the literal's closing null: of 62 characters, byte 65 picks index 3, "D".
  for (const unsigned char b : bytes) made += kLetters[b % (sizeof kLetters - 1)];
  temporary = std::move(made) + "." + name;
  return 0;
}

int createUnderTemporaryName(const std::string& name, const std::function<int(const std::string& candidate)>& create,
                             std::string& temporary) {
  temporary.clear();
  for (int attempt = 1;; ++attempt) {
    std::string candidate;
    if (const int error = temporaryNameFor(name, candidate); error != 0) return error;
    const int error = create(candidate);
    if (error == 0) temporary = std::move(candidate);
    if (error != EEXIST || attempt == kTemporaryNameAttempts) return error;
  }
}

}  // namespace runtime
