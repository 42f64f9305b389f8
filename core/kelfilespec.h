// The framework's text file: one object names one file by its full path and opens it by an
// open mode (append, overwrite, ask), creates it with any missing folders, reads it by lines
// or whole, writes lines, memo texts and appended lines, prints it and hands it to the desktop.
// Failures go to the status bar through the application object and answer false; nothing is
// thrown. Lines are written with CR LF; lines are read up to CR LF or LF.
//
// Durability: a file written through the object is flushed to the disk when it is closed, and
// a file that is overwritten is written beside the old one and replaces it at close, so a
// crash leaves either the old or the new file, never a torn one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_interface.h"
#include "core/filespec.h"
#include "platform/system/open_file.h"

class KELFILESPEC : public FILESPEC {
 public:
  // Values of OPENMODE: how OPEN treats a file that exists.
  static constexpr int MODE_CANCELLED = 0;       // not opened, OPEN answers false
  static constexpr int MODE_APPEND = 1;          // open and position at the end
  static constexpr int MODE_OVERWRITE = 2;       // create anew, empty
  static constexpr int MODE_OVERWRITE_ONCE = 3;  // as 2, and the mode becomes 2
  static constexpr int MODE_APPEND_LOG = 4;      // exactly as 1
  static constexpr int MODE_ASK = 5;             // ask the user: append (1), overwrite (2), leave (0)

  // Attribute bits as ATTRIBUTESGET answers them and ATTRIBUTESSET and CREATEATTRIBUTES take
  // them. Read-only is the file's write permission; hidden is a name that starts with ".".
  static constexpr std::uint32_t ATTR_READONLY = 0x01;
  static constexpr std::uint32_t ATTR_HIDDEN = 0x02;
  static constexpr std::uint32_t ATTR_DIRECTORY = 0x10;
  static constexpr std::uint32_t ATTR_NORMAL = 0x80;
  static constexpr std::uint32_t ATTR_INVALID = 0xFFFFFFFF;

  // The application object that receives the messages; nullptr: the running one.
  core::AppInterface* OWNERAPP = nullptr;
  int OPENMODE = MODE_APPEND;
  bool AUTOCREATEDIR = true;            // create missing folders without asking
  bool ISTEMPFILE = false;              // a flag for callers; the class itself never reads it
  std::uint32_t CREATEATTRIBUTES = 0;   // ATTR_READONLY makes the new file read-only
  std::uint32_t OPENATTRIBUTES = 0x42;  // low two bits: 0 read, 1 write, 2 read and write

  KELFILESPEC() = default;
  explicit KELFILESPEC(const std::string& fullPath) { INIT(fullPath); }
  // A file left open is closed (and committed) when the object goes.
  virtual ~KELFILESPEC();
  KELFILESPEC(const KELFILESPEC&) = delete;
  KELFILESPEC& operator=(const KELFILESPEC&) = delete;

  // Names the file; mode 3 for the extensions .WPD, .PDF and .HTM (and their beginnings, such
  // as .PD), 1 for every other file. An open file is closed first.
  KELFILESPEC& INIT(const std::string& fullPath);

  // Opens by OPENMODE when the file exists, creates it (mode becomes 2) when it does not.
  virtual bool OPEN();
  // Creates the file empty (replacing an existing one at CLOSE) with any missing folders.
  bool CREATE();
  // Closes; a written file is flushed first. Answers false (and keeps the file open) when that
  // fails.
  bool CLOSE();
  bool ISOPEN() const { return file_.isOpen(); }
  // Whether the file exists, whatever the case of its name.
  bool FIND() const;
  // Whether the position is at the end of the file (true when the file is not open).
  bool ISEOF() const;

  // Answers the current mode and stores the given one.
  int OPENMODESET(std::optional<int> mode = std::nullopt);
  // In mode 5 asks the user and stores the answer (1, 2 or 0) as the mode.
  void OPENMODEASK();

  // The next line without its line end; "" at the end of the file.
  std::string READLINE();
  // The whole file as it is (from the start).
  std::string READFILE();
  // Every line from the start, each followed by CR LF.
  std::string FILEASSTRING();
  std::uint64_t GOTOP();
  std::uint64_t GOBOTTOM();

  // Writes the memo as display lines of at most width characters (tabs expanded, words
  // wrapped when wrap), each trimmed and preceded by indent blanks; blank lines are skipped.
  void WRITEMEMO(const std::string& text, int width, int tabSize, bool wrap, int indent = 0);
  // The lines WRITEMEMO writes.
  static std::vector<std::string> MEMOLINES(const std::string& text, int width, int tabSize, bool wrap, int indent = 0);
  // Creates the file (and closes it again) when it does not exist.
  void MAKEFILE();
  // Creates the folder PATHPART; when AUTOCREATEDIR is false, asks the user first.
  bool DIRCREATE();
  // Creates the folder PATHPART level by level; the first failure is reported and stops it.
  bool DIRCREATECHAIN();

  // Drive and folder ("/data/notes/").
  std::string PATHPART() const { return DRIVE() + PATH(); }
  // Last write time as a local DOS date (high half) and time (low half); 0 for a folder, a
  // missing file or a time outside the years 1980 to 2107.
  std::uint32_t STAMPGET() const;
  std::uint32_t ATTRIBUTESGET() const;

  // Hands the file to the desktop; an open file is closed first and opened again at its end.
  void SHOW();
  // Prints the open file through a printer job named jobName (the print queue shows it; "": the
  // file's name), cut to the job's line length. Answers whether it was printed (the
  // application has told the user why not).
  bool PRINT(const std::string& jobName = {});
  // Opens the file as it is, prints it and closes it.
  void PRINTFILE();

  // Empty operations kept for callers that send them.
  void ICONGET() {}
  void TIMEGET() {}
  void FILECHANGESTATUS() {}

  // Whether the other file is missing or older than this one.
  virtual bool STAMPCOMPARE(const std::string& otherPath) const;
  // PATHPART climbed up the given number of levels; "" above the root.
  virtual std::string PATHTREE(unsigned levels) const;
  // Writes the line with CR LF at the end of the file.
  virtual void APPEND(const std::string& line);
  // Whether the folder (ending with "/") exists, whatever its case; "" is the working folder.
  virtual bool DIREXISTS(const std::string& folder) const;
  // The lines from the start, lines longer than width cut after their last break character.
  virtual std::vector<std::string> FILEASARRAY(unsigned width);
  // Writes the line with CR LF at the position; answers the bytes written.
  virtual std::size_t WRITE(const std::string& line);
  // Writes the line with CR LF over the start of the file; the file is not shortened.
  virtual void WRITEOVER(const std::string& line);
  virtual bool ATTRIBUTESSET(std::uint32_t attributes);

 protected:
  core::AppInterface& app() const { return OWNERAPP ? *OWNERAPP : core::runningApp(); }
  // The path on disk: the existing file whatever its case, or the path as named.
  std::string diskPath() const;
  // Opens the existing file for OPEN; appendOnly makes every write land at the end of the file
  // even when another process appends at the same time. Reports a failure with the sound.
  bool openExisting(bool appendOnly, const char* failureSound);
  // CREATE; appendOnly keeps a file that appeared meanwhile and appends to it (logs).
  bool createFile(bool appendOnly);
  // Closes without asking anything of the user; answers 0 or the errno value.
  int closeQuietly();

 private:
  // The lines of the bytes as READLINE reads them (without their CR LF or LF).
  static std::vector<std::string_view> splitLines(std::string_view bytes);
  void dropCache() { cache_.clear(); }
  bool writeBytes(const std::string& bytes, std::size_t& written);

  sys::OpenFile file_;
  bool appendOnly_ = false;
  bool written_ = false;
  bool created_ = false;       // new folder entry: flush the folder at close
  std::string replaceTarget_;  // overwriting: the file that the new one replaces at close
  std::string tempPath_;       // overwriting: the new file until then
  std::uint64_t pos_ = 0;
  std::string cache_;  // bytes read ahead from cacheOffset_
  std::uint64_t cacheOffset_ = 0;
};
