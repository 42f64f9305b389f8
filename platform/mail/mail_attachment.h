// A file a mail carries, opened once when the program checks it and read from that open file
// when the mail goes out, never through its path again. Whoever can write the file's folder may
// put a link or another file under its name between the check and the send (while a question
// waits, while the suggestion box stays open): the mail still carries the file that was checked.
//
// The open takes no symbolic link (O_NOFOLLOW), never waits on a pipe, and the file must be a
// regular one of one name as the open descriptor shows it (fstat): a hard link is refused as a
// symbolic one is. The mail takes the bytes the file held up
// to its size at the check; a file cut shorter since then makes the send fail rather than carry
// something else.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace mail {

class MailAttachment {
 public:
  // The file at path, open; nothing when it is a link (symbolic or hard), not a regular file, or
  // cannot be opened for reading, and then *why (when given) says so in a sentence naming the path.
  static std::shared_ptr<const MailAttachment> open(const std::string& path, std::string* why = nullptr);

  ~MailAttachment();
  MailAttachment(const MailAttachment&) = delete;
  MailAttachment& operator=(const MailAttachment&) = delete;

  // The path it was opened at, and the name it is sent under (the path's last part).
  const std::string& path() const { return path_; }
  std::string fileName() const;
  // Its size at the check: the mail carries this many bytes.
  std::uint64_t size() const { return size_; }
  // Reads up to count bytes at offset of the open file, never past size(): the number read (0
  // only at size()), or -1 when the file can no longer give them (cut shorter, a read error).
  long long read(std::uint64_t offset, char* buffer, std::size_t count) const;
  // Whether the path still names this very file (the same file, not a link to it): what may be
  // removed by that path once the mail went out.
  bool isStillAt(const std::string& path) const;

 private:
  MailAttachment(std::string path, int descriptor, std::uint64_t size, std::uint64_t device, std::uint64_t inode);

  std::string path_;
  int descriptor_;
  std::uint64_t size_;
  std::uint64_t device_;
  std::uint64_t inode_;
};

}  // namespace mail
