/*
 * Checks that a mail attachment is tied to the file that was opened and not to its name.
 * MailAttachment::open either returns an open file or returns null with a reason, and later reads
 * go by offset up to the size noted at opening. The tests change the folder between opening and
 * reading, then use isStillAt to ask whether the name still leads to the same file.
 */
#include "platform/mail/mail_attachment.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_folder.h"

namespace {

// What someone who can write the folder does: a new entry renamed over the name, in one step.
void replaceWithLink(const std::string& path, const std::string& target) {
  // The link is made under a spare name because create_symlink fails on a name that exists. The
  // rename then swaps the entry in one step and moves the link itself, not its target.
  std::filesystem::create_symlink(target, path + ".planted");
  std::filesystem::rename(path + ".planted", path);
}

std::string readAll(const mail::MailAttachment& file) {
  // The 16 spare bytes let a read beyond the noted size show up as extra content. End of file and
  // a failed read both end the loop, so an error appears to the caller as missing bytes.
  std::string bytes(file.size() + 16, '\0');
  std::size_t at = 0;
  while (true) {
    const long long got = file.read(at, bytes.data() + at, bytes.size() - at);
    if (got <= 0) break;
    at += static_cast<std::size_t>(got);
  }
  bytes.resize(at);
  return bytes;
}

TEST(MailAttachment, OpensOnlyAPlainFileNeverALinkAndNeverWaitsOnAPipe) {
  TempFolder folder;
  writeBytes(folder / "id_ed25519", "PRIVATE KEY");
  std::filesystem::create_symlink(folder / "id_ed25519", folder / "link.ERR");
  std::filesystem::create_directory(folder / "folder.ERR");
  // Nothing ever writes to this pipe, so an ordinary blocking open for reading would hang the
  // test.
  ASSERT_EQ(::mkfifo((folder / "pipe.ERR").c_str(), 0600), 0);
  std::filesystem::create_hard_link(folder / "id_ed25519", folder / "hard.ERR");
  // The expected reasons tell the kinds apart. Only the missing file carries the system's error
  // text as well, which is why the message below is pieced together.
  const std::pair<const char*, const char*> refused[] = {
      {"link.ERR", "is a symbolic link"},    {"hard.ERR", "is a hard link (the file has another name)"},
      {"folder.ERR", "is not a plain file"}, {"pipe.ERR", "is not a plain file"},
      {"missing.ERR", "cannot be read"},
  };
  for (const auto& [name, reason] : refused) {
    SCOPED_TRACE(name);
    std::string why;
    EXPECT_EQ(mail::MailAttachment::open(folder / name, &why), nullptr);
    EXPECT_EQ(why, "The attachment " + folder / name + " " + reason +
                       (std::string(reason) == "cannot be read" ? " (No such file or directory)" : "") +
                       ": the mail was not sent.");
  }

  const std::string report = folder / "QIV-1-261213.ERR";
  // The explicit length of 14 keeps the NUL inside the string: 10 characters of text, the NUL, FF,
  // CR and LF. Without it the content would end after "one".
  writeBytes(report, std::string("Error: one\0\xFF\r\n", 14));
  const auto file = mail::MailAttachment::open(report);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->path(), report);
  EXPECT_EQ(file->fileName(), "QIV-1-261213.ERR");
  EXPECT_EQ(file->size(), 14u);
  EXPECT_EQ(readAll(*file), std::string("Error: one\0\xFF\r\n", 14));
  EXPECT_TRUE(file->isStillAt(report));
}

// The name is taken over after the check: by a link to a secret, by another plain file. The open
// file still gives what was checked, and the name is known to hold something else now.
TEST(MailAttachment, GivesTheFileItCheckedWhateverTakesItsNameAfterwards) {
  TempFolder folder;
  writeBytes(folder / "id_ed25519", "PRIVATE KEY");
  const std::string linked = folder / "QIV-1-261213.ERR";
  const std::string replaced = folder / "QIV-2-261213.ERR";
  const std::string grown = folder / "QIV-3-261213.ERR";
  const std::string cut = folder / "QIV-4-261213.ERR";
  for (const std::string& path : {linked, replaced, grown, cut}) writeBytes(path, "Error: checked\r\n");
  const auto linkedFile = mail::MailAttachment::open(linked);
  const auto replacedFile = mail::MailAttachment::open(replaced);
  const auto grownFile = mail::MailAttachment::open(grown);
  const auto cutFile = mail::MailAttachment::open(cut);
  ASSERT_TRUE(linkedFile && replacedFile && grownFile && cutFile);

  replaceWithLink(linked, folder / "id_ed25519");
  writeBytes(replaced + ".new", "Error: someone else's\r\n");
  std::filesystem::rename(replaced + ".new", replaced);
  // This writes more into the same file, so the name still matches, yet reading must stop at the
  // 16 bytes noted at opening.
  writeBytes(grown, "Error: checked\r\nError: written later\r\n");
  std::filesystem::resize_file(cut, 5);

  EXPECT_EQ(readAll(*linkedFile), "Error: checked\r\n");
  EXPECT_FALSE(linkedFile->isStillAt(linked));
  EXPECT_EQ(readAll(*replacedFile), "Error: checked\r\n");
  EXPECT_FALSE(replacedFile->isStillAt(replaced));
  EXPECT_EQ(readAll(*grownFile), "Error: checked\r\n") << "the size at the check";
  EXPECT_TRUE(grownFile->isStillAt(grown));
  char buffer[64];
  // The file was 16 bytes at opening and is 5 now. Offset 0 gives the 5 bytes left, offset 5 is an
  // error because 11 promised bytes are gone, and offset 16 is the regular end. The caller can
  // thus tell a shortened file from a finished one.
  EXPECT_EQ(cutFile->read(0, buffer, sizeof buffer), 5);
  EXPECT_EQ(cutFile->read(5, buffer, sizeof buffer), -1) << "cut shorter than it was checked";
  EXPECT_EQ(cutFile->read(16, buffer, sizeof buffer), 0);
}

}  // namespace
