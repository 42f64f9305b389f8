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

TEST_F(WordProcessorTest, AFailingStepLeavesTheTargetAsItWas) {
  struct Case {
    const char* what;
    std::string script;
  };
  // Finds --outdir and the last argument (the input) and writes the given bytes as the result.
  const std::string writesResult =
      "out=''; last=''\n"
      "while [ $# -gt 0 ]; do case \"$1\" in --outdir) out=\"$2\"; shift;; esac; last=\"$1\"; shift; done\n"
      "name=$(basename \"$last\"); name=\"${name%.*}\"\n";
  const std::vector<Case> cases = {
      {"ends with an error", "exit 3\n"},
      {"makes nothing", "exit 0\n"},
      {"makes something that is no Word document", writesResult + "printf 'not a document' > \"$out$name.doc\"\n"},
      {"makes an empty result", writesResult + ": > \"$out$name.doc\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fakeOffice(c.script);
    writeBytes(target, old);
    PathOverride path(bin);
    office::WordProcessor words;
    EXPECT_EQ(words.writeNew("text\r\n", target).outcome, office::WordProcessor::Outcome::Failed);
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

TEST_F(WordProcessorTest, SofficeRunsOnItsOwnProfileFromAPrivateFolderWithAnArgumentList) {
  fakeOffice("for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + dir.path() + "arguments\"\nexit 3\n");
  PathOverride path(bin);
  office::WordProcessor().writeNew("text; rm -rf $HOME\r\n", dir / "My Report.doc");
  const std::string arguments = readBytes(dir / "arguments");
  EXPECT_EQ(arguments.rfind("-env:UserInstallation=file:///", 0), 0u) << arguments;
  for (const char* expected : {"\n--headless\n", "\n--norestore\n", "\n--convert-to\ndoc:MS Word 97\n--outdir\n"})
    EXPECT_NE(arguments.find(expected), std::string::npos) << expected;
  // The input is the bridge's own file in its work folder, not one beside the user's target,
  // and the work folder is gone afterwards.
  EXPECT_EQ(arguments.find("My Report"), std::string::npos) << arguments;
  EXPECT_NE(arguments.find("\n" + temp + "qiv-office-work."), std::string::npos) << arguments;
  EXPECT_NE(arguments.find("/document.rtf\n"), std::string::npos) << arguments;
  EXPECT_TRUE(workFoldersLeft().empty());
}

}  // namespace
