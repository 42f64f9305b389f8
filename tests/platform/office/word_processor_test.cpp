// The bridge's own checks, each against a stand-in "soffice" on the PATH that misbehaves in one
// way; the real word processor is exercised through the output writer's tests.
#include "platform/office/word_processor.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "tests/support/environment.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// PATH pointed at one folder for the life of the object.
struct PathOverride : ScopedEnv {
  explicit PathOverride(const std::string& folder) : ScopedEnv("PATH", folder) {}
};

class WordProcessorTest : public ::testing::Test {
 protected:
  // A stand-in soffice with the given shell script body.
  void fakeOffice(const std::string& body) {
    const std::string script = bin + "soffice";
    writeBytes(script, "#!/bin/sh\nPATH=/usr/bin:/bin\n" + body);
    ::chmod(script.c_str(), 0755);
  }
  // The bridge's work folders still in the temporary folder.
  std::vector<std::string> workFoldersLeft() const {
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(temp)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("qiv-office-work.", 0) == 0) left.push_back(name);
    }
    return left;
  }

  // A stand-in's first lines that read the macro's arguments: the result and report files.
  inline static const std::string kMacroFields =
      "for a; do m=$a; done\n"
      "field() { printf '%s' \"$m\" | cut -d'\"' -f\"$1\" | sed 's#^file://##'; }\n"
      "target=$(field 6); report=$(field 10)\n";

  TempFolder dir;
  const std::string temp = dir / "tmp/";
  const bool made = fs::create_directories(temp);
  ScopedEnv tmpdir{"TMPDIR", temp};
  const std::string bin = dir / "bin/";
  const std::string target = dir / "Report.doc";
  const std::string old = "the old document";
};

TEST_F(WordProcessorTest, WithoutSofficeOnThePathNothingIsWritten) {
  fs::create_directories(bin);
  PathOverride path(bin);
  office::WordProcessor words;
  EXPECT_FALSE(words.available());
  EXPECT_EQ(words.writeNew("text\r\n", target).outcome, office::WordProcessor::Outcome::NotAvailable);
  EXPECT_FALSE(fs::exists(target));
}

TEST_F(WordProcessorTest, AFailingStepLeavesTheTargetAsItWasAndSaysWhy) {
  struct Case {
    const char* what;
    std::string script;
    const char* detail;  // a part of the reason the result gives
  };
  const std::vector<Case> cases = {
      {"ends with an error", "exit 3\n", "ended with code 3"},
      {"runs no conversion", "exit 0\n", "did not run its conversion"},
      {"reports the error that stopped it", kMacroFields + "echo 'failed: General input/output error.' > \"$report\"\n",
       "could not convert document.rtf: failed: General input/output error."},
      {"makes something that is no Word document",
       kMacroFields + "printf 'not a document' > \"$target\"; echo done > \"$report\"\n", "made no Word 97 document"},
      {"makes an empty result", kMacroFields + ": > \"$target\"; echo done > \"$report\"\n", "made nothing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fakeOffice(c.script);
    writeBytes(target, old);
    PathOverride path(bin);
    office::WordProcessor words;
    const office::WordProcessor::Result made = words.writeNew("text\r\n", target);
    EXPECT_EQ(made.outcome, office::WordProcessor::Outcome::Failed);
    EXPECT_NE(made.detail.find(c.detail), std::string::npos) << made.detail;
    EXPECT_EQ(words.append("text\r\n", target).outcome, office::WordProcessor::Outcome::Failed);
    EXPECT_EQ(readBytes(target), old);
  }
  EXPECT_TRUE(workFoldersLeft().empty());
}

TEST_F(WordProcessorTest, ASofficeThatHangsIsStoppedAtItsTimeLimitWithEverythingItStarted) {
  // The helper it starts writes its pid; after the limit neither it nor soffice may run on.
  fakeOffice("sh -c 'echo $$ > \"" + dir.path() + "helper.pid\"; exec sleep 30' &\nsleep 30\n");
  writeBytes(target, old);
  PathOverride path(bin);
  office::WordProcessor::setBaseTimeLimit(std::chrono::milliseconds(500));
  const auto started = std::chrono::steady_clock::now();
  const office::WordProcessor::Result result = office::WordProcessor().writeNew("text\r\n", target);
  office::WordProcessor::setBaseTimeLimit(std::chrono::seconds(60));
  EXPECT_EQ(result.outcome, office::WordProcessor::Outcome::Failed);
  EXPECT_NE(result.detail.find("time limit"), std::string::npos) << result.detail;
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
  EXPECT_EQ(readBytes(target), old);
  const std::string helper = readBytes(dir / "helper.pid");
  ASSERT_FALSE(helper.empty());
  const std::string proc = "/proc/" + helper.substr(0, helper.find('\n'));
  // A killed child of a killed parent is reaped by init a moment later.
  for (int i = 0; i < 200 && fs::exists(proc) && readBytes(proc + "/stat").find(") Z") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(!fs::exists(proc) || readBytes(proc + "/stat").find(") Z") != std::string::npos)
      << "the helper still runs";
}

// soffice's own output of a conversion goes to a folder of ours: a link planted as
// "soffice.log" in the folder the results go to is never written through.
TEST_F(WordProcessorTest, AConversionWritesNothingThroughALinkInItsOutputFolder) {
  fakeOffice(
      "while [ $# -gt 0 ]; do case $1 in --outdir) out=$2; shift;; *) in=$1;; esac; shift; done\n"
      "echo 'soffice talks'\n"
      "printf converted > \"$out/$(basename \"$in\" .rtf).txt\"\n");
  writeBytes(dir / "in/Notes.rtf", "{\\rtf1 text}");
  writeBytes(dir / "home/authorized_keys", "my keys");
  fs::create_directories(dir / "out");
  fs::create_symlink(dir / "home/authorized_keys", dir / "out/soffice.log");
  PathOverride path(bin);
  std::vector<std::string> made;
  ASSERT_TRUE(office::WordProcessor().convert({dir / "in/Notes.rtf"}, "txt", dir / "out/", &made).done());
  EXPECT_EQ(made, (std::vector<std::string>{dir / "out/Notes.txt"}));
  EXPECT_EQ(readBytes(dir / "out/Notes.txt"), "converted");
  EXPECT_EQ(readBytes(dir / "home/authorized_keys"), "my keys");
  EXPECT_TRUE(fs::is_symlink(dir / "out/soffice.log"));
  for (const auto& entry : fs::directory_iterator(temp))
    EXPECT_NE(entry.path().filename().string().rfind("qiv-office-log.", 0), 0u) << "left behind: " << entry.path();
}

TEST_F(WordProcessorTest, SofficeRunsOnItsOwnProfileFromAPrivateFolderWithAnArgumentList) {
  fakeOffice("for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + dir.path() + "arguments\"\nexit 3\n");
  PathOverride path(bin);
  office::WordProcessor().writeNew("text; rm -rf $HOME\r\n", dir / "My Report.doc");
  const std::string arguments = readBytes(dir / "arguments");
  EXPECT_EQ(arguments.rfind("-env:UserInstallation=file:///", 0), 0u) << arguments;
  for (const char* expected : {"\n--headless\n", "\n--norestore\n", "\nmacro:///QivOffice.Convert.Run(\""})
    EXPECT_NE(arguments.find(expected), std::string::npos) << expected;
  // The input and the result are the bridge's own files in its work folder, not ones beside the
  // user's target, and the work folder is gone afterwards.
  EXPECT_EQ(arguments.find("My Report"), std::string::npos) << arguments;
  const std::string work = "\"file://" + temp + "qiv-office-work.";
  EXPECT_NE(arguments.find(work), std::string::npos) << arguments;
  EXPECT_NE(arguments.find("/document.rtf\",\"Rich Text Format\"," + work), std::string::npos) << arguments;
  EXPECT_NE(arguments.find("/document.doc\",\"MS Word 97\","), std::string::npos) << arguments;
  EXPECT_TRUE(workFoldersLeft().empty());
}

TEST_F(WordProcessorTest, TheMacroReadsEachPathAsItIsWhateverItsCharacters) {
  // soffice decodes a macro's arguments once: a "%" of a file URL reaches it escaped again.
  const std::string odd = dir / "odd %41 \"quoted\", x/";
  fs::create_directories(odd);
  ScopedEnv oddTemp("TMPDIR", odd);
  fakeOffice("for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + dir.path() + "arguments\"\nexit 3\n");
  PathOverride path(bin);
  office::WordProcessor().writeNew("text\r\n", target);
  const std::string arguments = readBytes(dir / "arguments");
  EXPECT_NE(arguments.find("/odd%2520%252541%2520%2522quoted%2522%252C%2520x/qiv-office-work."), std::string::npos)
      << arguments;
}

}  // namespace
