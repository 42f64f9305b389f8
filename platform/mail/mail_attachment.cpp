#include "platform/mail/mail_attachment.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace mail {

namespace {

std::string reasonOf(int error) { return std::strerror(error); }

}  // namespace

std::shared_ptr<const MailAttachment> MailAttachment::open(const std::string& path, std::string* why) {
  const auto refuse = [&](const std::string& reason) {
    if (why) *why = "The attachment " + path + " " + reason + ": the mail was not sent.";
    return nullptr;
  };
  // O_NONBLOCK: a pipe put under the name would otherwise hold the open until someone writes.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    const int error = errno;
    if (error == ELOOP) return refuse("is a symbolic link");
    return refuse("cannot be read (" + reasonOf(error) + ")");
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    const int error = errno;
    ::close(fd);
    return refuse("cannot be read (" + reasonOf(error) + ")");
  }
  if (!S_ISREG(status.st_mode)) {
    ::close(fd);
    return refuse("is not a plain file");
  }
  // A second name of another file (a hard link made in a folder others can write, to a file
  // that is not theirs to send) would be mailed, and the name then removed, as the program's own.
  if (status.st_nlink > 1) {
    ::close(fd);
    return refuse("is a hard link (the file has another name)");
  }
  return std::shared_ptr<const MailAttachment>(new MailAttachment(path, fd, static_cast<std::uint64_t>(status.st_size),
                                                                  static_cast<std::uint64_t>(status.st_dev),
                                                                  static_cast<std::uint64_t>(status.st_ino)));
}

MailAttachment::MailAttachment(std::string path, int descriptor, std::uint64_t size, std::uint64_t device,
                               std::uint64_t inode)
    : path_(std::move(path)), descriptor_(descriptor), size_(size), device_(device), inode_(inode) {}

MailAttachment::~MailAttachment() { ::close(descriptor_); }

std::string MailAttachment::fileName() const { return std::filesystem::path(path_).filename().string(); }

long long MailAttachment::read(std::uint64_t offset, char* buffer, std::size_t count) const {
  if (offset >= size_) return 0;
  if (count > size_ - offset) count = static_cast<std::size_t>(size_ - offset);
  if (count == 0) return 0;
  while (true) {
    const ssize_t got = ::pread(descriptor_, buffer, count, static_cast<off_t>(offset));
    // Nothing before the checked size: the file was cut shorter since the check.
    if (got > 0) return got;
    if (got == 0 || errno != EINTR) return -1;
  }
}

bool MailAttachment::isStillAt(const std::string& path) const {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return false;
  return S_ISREG(status.st_mode) && static_cast<std::uint64_t>(status.st_dev) == device_ &&
         static_cast<std::uint64_t>(status.st_ino) == inode_;
}

}  // namespace mail
