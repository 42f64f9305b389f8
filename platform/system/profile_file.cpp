/*
 * Reads and changes a text file of [section] headers and key=value lines, handling the whole file
 * as a list of lines. Each read loads the file afresh without a lock; each change goes through
 * rewrite, which locks the file, lets a callback edit the lines and puts a new file in place of
 * the old one. Lines a change does not touch, such as comments, keep their text. Names are
 * compared without regard to case, and where one is repeated, read and write use its first
 * occurrence.
 */
#include "platform/system/profile_file.h"
#include "platform/system/fd_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "platform/system/file_system.h"
#include "platform/system/name_fold.h"
#include "platform/system/settings_store.h"

namespace sys {
namespace {

constexpr std::string_view kBlanks = " \t";

// The result is a view into s and must not outlive that text.
std::string_view trim(std::string_view s) {
  const std::size_t first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const std::size_t last = s.find_last_not_of(kBlanks);
  return s.substr(first, last - first + 1);
}

// Cuts at LF and drops one CR before it. "a\r\nb" and "a\r\nb\r\n" both give "a" and "b", so
// whether the last line had an end is not remembered.
std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
  }
  return lines;
}

// Each line gets CR LF, so a changed file that had bare LF ends comes out with CR LF throughout.
std::string joinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

// Text after the first ']' is ignored: " [ Main ] x" gives "Main". The name is a view into line.
bool sectionHeader(std::string_view line, std::string_view& name) {
  line = trim(line);
  if (line.empty() || line.front() != '[') return false;
  const std::size_t close = line.find(']');
  if (close == std::string_view::npos) return false;
  name = trim(line.substr(1, close - 1));
  return true;
}

// Splits at the first '=', so "path = a=b" gives the key "path" and the value "a=b". Both are
// views into line.
bool keyLine(std::string_view line, std::string_view& key, std::string_view& value) {
  line = trim(line);
  if (line.empty() || line.front() == ';' || line.front() == '[') return false;
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  key = trim(line.substr(0, eq));
  value = trim(line.substr(eq + 1));
  return !key.empty();
}

// Where a section lies in the lines: its header and the end of its body (the next header).
struct SectionSpan {
  std::size_t header = 0;
  // One past the body's last line; an empty section has end == header + 1.
  std::size_t end = 0;
};

std::optional<SectionSpan> findSection(const std::vector<std::string>& lines, std::string_view section) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view name;
    if (!sectionHeader(lines[i], name) || !sameName(name, section)) continue;
    SectionSpan span{i, i + 1};
    while (span.end < lines.size() && !sectionHeader(lines[span.end], name)) ++span.end;
    return span;
  }
  return std::nullopt;
}

std::optional<std::size_t> findKey(const std::vector<std::string>& lines, const SectionSpan& span,
                                   std::string_view key) {
  for (std::size_t i = span.header + 1; i < span.end; ++i) {
    std::string_view k, v;
    if (keyLine(lines[i], k, v) && sameName(k, key)) return i;
  }
  return std::nullopt;
}

bool hasLineBreakOrZero(std::string_view s) {
  // The length 3 is given because a plain literal would end at its zero byte.
  return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// A ']' in the name would end the header early, and the section would not be found again under
// that name.
bool validSection(std::string_view section) {
  return !trim(section).empty() && !hasLineBreakOrZero(section) && section.find(']') == std::string_view::npos;
}

// Refuses what keyLine could not read back as this key: an '=' would cut the name short, and a
// leading '[' or ';' would keep the line from counting as a key line.
bool validKey(std::string_view key) {
  const std::string_view k = trim(key);
  return !k.empty() && !hasLineBreakOrZero(key) && key.find('=') == std::string_view::npos && k.front() != '[' &&
         k.front() != ';';
}

std::optional<std::vector<std::string>> readLines(const std::filesystem::path& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return std::nullopt;
  std::string text;
  if (!readAll(fd.get(), text, kMaxProfileFileSize)) return std::nullopt;
  return splitLines(text);
}

// Runs change on the file's lines under an exclusive lock of the file and replaces the file
// when the lines changed. change answers false to give up without writing.
template <typename Change>
bool rewrite(const std::filesystem::path& path, Change change) {
  Fd fd;
  struct stat held {};
  // The lock is on the file's inode; a writer that replaced the file in the meantime leaves
  // us holding the old one, so check that the name still leads to what is locked.
  for (int attempt = 0;; ++attempt) {
    // A link at the name is refused: the profile is neither written through one nor
    // replaced.
    Fd candidate(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (candidate.get() < 0) return false;
    while (::flock(candidate.get(), LOCK_EX) != 0)
      if (errno != EINTR) return false;
    struct stat named {};
    if (::fstat(candidate.get(), &held) != 0) return false;
    if (::stat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
      // The lock belongs to the open descriptor, so it must be kept in fd until the new file has
      // been renamed into place. A writer waiting on the old file then finds that the name leads
      // elsewhere and tries again.
      fd.reset(candidate.release());
      break;
    }
    if (attempt > 1000) return false;
  }
  std::string text;
  if (!readAll(fd.get(), text, kMaxProfileFileSize)) return false;
  std::vector<std::string> lines = splitLines(text);
  const std::vector<std::string> before = lines;
  if (!change(lines)) return false;
  const std::string replacement = joinLines(lines);
  // Unchanged lines are a success without a write, so removing a key that is not there leaves the
  // file as it was, line ends included.
  if (lines == before) return true;

  // Written new beside it and renamed over it, with the permissions of the file held.
  FileReplacement out(path.string());
  out.usePermissions(held.st_mode & 07777);
  return out.begin() == 0 && out.write(replacement) == 0 && out.commit() == 0;
}

}  // namespace

ProfileFile::ProfileFile(std::filesystem::path path) : path_(resolvePath(path.string())) {}

std::filesystem::path ProfileFile::systemProfilePath() {
  return resolvePath((SettingsStore::configuredFolder() / "win.ini").string());
}

bool ProfileFile::exists() const {
  std::error_code ec;
  return std::filesystem::is_regular_file(path_, ec);
}

std::optional<std::string> ProfileFile::read(std::string_view section, std::string_view key) const {
  const auto lines = readLines(path_);
  if (!lines) return std::nullopt;
  const auto span = findSection(*lines, trim(section));
  if (!span) return std::nullopt;
  const auto at = findKey(*lines, *span, trim(key));
  if (!at) return std::nullopt;
  std::string_view k, value;
  keyLine((*lines)[*at], k, value);
  // One pair of matching quotes goes: 'a b' in quotes gives a b. The size check keeps a lone quote
  // from counting as both ends.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return std::string(value);
}

std::vector<std::string> ProfileFile::keyNames(std::string_view section) const {
  std::vector<std::string> names;
  const auto lines = readLines(path_);
  if (!lines) return names;
  const auto span = findSection(*lines, trim(section));
  if (!span) return names;
  for (std::size_t i = span->header + 1; i < span->end; ++i) {
    std::string_view k, v;
    if (!keyLine((*lines)[i], k, v)) continue;
    // The first spelling in the file is the one listed: "Size" followed by "SIZE" gives only
    // "Size".
    bool seen = false;
    for (const std::string& name : names) seen = seen || sameName(name, k);
    if (!seen) names.emplace_back(k);
  }
  return names;
}

std::vector<std::string> ProfileFile::sectionNames() const {
  std::vector<std::string> names;
  const auto lines = readLines(path_);
  if (!lines) return names;
  for (const std::string& line : *lines) {
    std::string_view name;
    if (!sectionHeader(line, name)) continue;
    bool seen = false;
    for (const std::string& n : names) seen = seen || sameName(n, name);
    if (!seen) names.emplace_back(name);
  }
  return names;
}

// The names and the value are checked before rewrite, which would already create a missing file.
bool ProfileFile::write(std::string_view section, std::string_view key, std::string_view value) {
  if (!validSection(section) || !validKey(key) || hasLineBreakOrZero(value)) return false;
  section = trim(section);
  key = trim(key);
  return rewrite(path_, [&](std::vector<std::string>& lines) {
    const auto span = findSection(lines, section);
    if (!span) {
      // A blank line parts the new section from the text before it, unless the file is empty or
      // already ends in one.
      if (!lines.empty() && !trim(lines.back()).empty()) lines.emplace_back();
      lines.push_back("[" + std::string(section) + "]");
      lines.push_back(std::string(key) + "=" + std::string(value));
      return true;
    }
    if (const auto at = findKey(lines, *span, key)) {
      std::string_view existing, old;
      keyLine(lines[*at], existing, old);
      // The key keeps its spelling from the file, but blanks around it go: writing 5 to "size"
      // turns " Size = 1" into "Size=5".
      lines[*at] = std::string(existing) + "=" + std::string(value);
      return true;
    }
    // The new key goes after the section's last line that is not blank, so blank lines before the
    // next header stay there. With the header at 2, a key at 3, a blank at 4 and the end at 5, it
    // is inserted at 4.
    std::size_t insertAt = span->header + 1;
    for (std::size_t i = span->header + 1; i < span->end; ++i)
      if (!trim(lines[i]).empty()) insertAt = i + 1;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), std::string(key) + "=" + std::string(value));
    return true;
  });
}

bool ProfileFile::removeKey(std::string_view section, std::string_view key) {
  // Nothing to remove counts as done; rewrite would create the missing file.
  if (!exists()) return true;
  return rewrite(path_, [&](std::vector<std::string>& lines) {
    auto span = findSection(lines, trim(section));
    if (!span) return true;
    // Takes out repeated lines of the key too, since a leftover one would become the value read
    // finds. The end moves down with each erase, so the search stays inside the section.
    while (const auto at = findKey(lines, *span, trim(key))) {
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*at));
      --span->end;
    }
    return true;
  });
}

bool ProfileFile::removeSection(std::string_view section) {
  if (!exists()) return true;
  return rewrite(path_, [&](std::vector<std::string>& lines) {
    const auto span = findSection(lines, trim(section));
    if (!span) return true;
    // Comments and blank lines up to the next header belong to the body and go with it.
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(span->header),
                lines.begin() + static_cast<std::ptrdiff_t>(span->end));
    return true;
  });
}

}  // namespace sys
