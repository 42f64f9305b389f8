/*
 * Writes log lines, with WRITEERR and WRITELOG both ending in WRITELINE, which opens, appends and
 * closes for each line. OPEN does not consult OPENMODE and asks for append-only access on both its
 * paths.
 */
#include "core/kellog.h"

#include "core/keldate.h"

std::string logSafe(const std::string& name) {
  static const char* const digits = "0123456789ABCDEF";
  std::string safe;
  safe.reserve(name.size());
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      // A line feed, byte 0x0A, becomes the four characters "\x0A".
      safe += "\\x";
      safe += digits[byte >> 4];
      safe += digits[byte & 15];
    } else {
      safe += c;
    }
  }
  return safe;
}

KELLOG& KELLOG::INIT(const std::string& name, const std::string& title) {
  // Asked before WRITELOG, which creates the file, so only a new log gets the title.
  const bool existed = KELFILESPEC(name + ".log").FIND();
  KELFILESPEC::INIT(name + ".log");
  OPENMODE = MODE_APPEND_LOG;
  if (!existed) WRITELOG(title, true);
  return *this;
}

bool KELLOG::OPEN() {
  if (ISOPEN()) return true;
  if (FIND()) return openExisting(true, "ALERT");
  return createFile(true);
}

void KELLOG::WRITEERR(const std::string& text, bool stamp) { WRITELINE(text, "ERR", stamp); }

void KELLOG::WRITELOG(const std::string& text, bool stamp) { WRITELINE(text, "", stamp); }

void KELLOG::WRITELINE(const std::string& text, const std::string& key, bool stamp) {
  std::string line = key.empty() ? text : key + ": " + text;
  if (stamp) line += " (" + KELDATE().SAYDATEWITHDAYTIME() + ")";
  if (!OPEN()) return;
  APPEND(line);
  CLOSE();
}
