// The output writer's ".DOC" target with the real word processor: a new document, then an
// append to it, an overwrite and a cancel, each read back by converting the documents to text
// in one run at the end (soffice takes a second or more per start). Without soffice, or when a
// step fails, the user gets the error box and nothing is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>

#include "output/paramsprint.h"
#include "platform/office/word_processor.h"
#include "tests/output/writer_fixture.h"
#include "tests/support/app_recorder.h"
#include "tests/support/environment.h"

namespace {

namespace fs = std::filesystem;

const char* const kCannotStart = "MS-Word could not start or install required components.";

// Notes whether the target existed, and held what, when the offer to open it came.
class OfferRecorder : public AppRecorder {
 public:
  std::string target;
  std::vector<std::string> atOffer;
  int infoBox(const core::InfoBoxRequest& box) override {
    if (box.text == "WRITING is complete.  OPEN File?") atOffer.push_back(readBytes(target));
    return AppRecorder::infoBox(box);
  }
};

class WordDocumentTest : public WriterFixture {
 protected:
  std::unique_ptr<PARAMSPRINT> writer() { return WriterFixture::writer(target); }
  bool reportsEmpty() const { return reportsLeft().empty(); }
  static bool isWord97(const std::string& bytes) { return bytes.rfind("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 0) == 0; }
  // The text of a document (UTF-8, without the byte-order mark); one line per paragraph.
  static std::string textOf(const std::string& file) {
    std::string text = readBytes(file);
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    std::erase(text, '\r');
    return text;
  }

  const std::string target = dir / "Notes.doc";
};

TEST_F(WordDocumentTest, NewAppendOverwriteAndCancelWithTheRealWordProcessor) {
  ASSERT_TRUE(office::WordProcessor().available()) << "soffice is needed (scripts/setup.sh installs it)";
  fs::create_directories(dir / "kept");

  {  // A new document is complete on disk before it is offered; "&OPEN" opens it.
    OfferRecorder app;
    app.target = target;
    app.infoBoxAnswers = {1};
    auto w = writer();
    w->HEADER = "QIV Notes OUTPUT";
    EXPECT_TRUE(run(*w, {"first line", "Caf\xE9 co\xFBte 5 \x80", "    indented {braces} \\"}));
    ASSERT_EQ(app.atOffer.size(), 1u);
    EXPECT_TRUE(isWord97(app.atOffer[0]));
    EXPECT_TRUE(app.options.empty()) << "a new document asks nothing";
    ASSERT_EQ(app.of("showFile").size(), 1u);
    EXPECT_EQ(app.of("showFile")[0].text, target);
    EXPECT_FALSE(w->FILESHOW);
    EXPECT_TRUE(reportsEmpty());
    fs::copy_file(target, dir / "kept/new.doc");
  }
  {  // Append: saved before the offer, even when the offer is declined.
    OfferRecorder app;
    app.target = target;
    app.optionsAnswers = {1};
    app.infoBoxAnswers = {2};
    auto w = writer();
    EXPECT_TRUE(run(*w, {"second run"}));
    ASSERT_EQ(app.options.size(), 1u);
    EXPECT_EQ(app.options[0].groupCaption, "File already exists");
    ASSERT_EQ(app.atOffer.size(), 1u);
    EXPECT_TRUE(isWord97(app.atOffer[0]));
    EXPECT_NE(app.atOffer[0], readBytes(dir / "kept/new.doc"));
    EXPECT_TRUE(app.of("showFile").empty());
    fs::copy_file(target, dir / "kept/appended.doc");
  }
  {  // Overwrite.
    OfferRecorder app;
    app.target = target;
    app.optionsAnswers = {2};
    app.infoBoxAnswers = {2};
    EXPECT_TRUE(run(*writer(), {"third run"}));
    EXPECT_TRUE(isWord97(readBytes(target)));
    fs::copy_file(target, dir / "kept/overwritten.doc");
  }
  {  // Cancel: the document stays byte for byte, nothing is offered.
    AppRecorder app;
    app.optionsAnswers = {0};
    const std::string before = readBytes(target);
    EXPECT_FALSE(run(*writer(), {"fourth run"}));
    EXPECT_EQ(readBytes(target), before);
    EXPECT_TRUE(app.boxes.empty());
    EXPECT_TRUE(reportsEmpty());
  }

  std::vector<std::string> texts;
  ASSERT_TRUE(office::WordProcessor()
                  .convert({dir / "kept/new.doc", dir / "kept/appended.doc", dir / "kept/overwritten.doc"},
                           "txt:Text (encoded):UTF8", dir / "text/", &texts)
                  .done());
  const std::string first = "QIV Notes OUTPUT\nfirst line\nCafé coûte 5 €\n    indented {braces} \\\n";
  EXPECT_EQ(textOf(texts[0]).rfind(first, 0), 0u) << textOf(texts[0]);
  EXPECT_EQ(textOf(texts[1]).rfind(first, 0), 0u) << "the old text first: " << textOf(texts[1]);
  EXPECT_NE(textOf(texts[1]).find("\nsecond run\n", first.size() - 1), std::string::npos) << textOf(texts[1]);
  EXPECT_EQ(textOf(texts[2]).find("first line"), std::string::npos) << textOf(texts[2]);
  EXPECT_NE(textOf(texts[2]).find("third run\n"), std::string::npos) << textOf(texts[2]);
}

TEST_F(WordDocumentTest, TheDocumentKeepsItsPageFontAndParagraphsWhereverTheTemporaryFolderIs) {
  ASSERT_TRUE(office::WordProcessor().available()) << "soffice is needed (scripts/setup.sh installs it)";
  // soffice reads its macro's arguments from a URL it decodes once: a folder name with "%",
  // quotes and a comma must still reach it as it is.
  const std::string odd = dir / "odd %41 \"q\", x/";
  fs::create_directories(odd);
  {
    ScopedEnv temp("TMPDIR", odd);
    AppRecorder app;
    app.infoBoxAnswers = {2};
    EXPECT_TRUE(run(*writer(), {"first line", "\tafter a tab", "", "last line"}));
    ASSERT_EQ(app.boxes.size(), 1u);
    EXPECT_EQ(app.boxes[0].text, "WRITING is complete.  OPEN File?");
  }
  std::vector<std::string> flat;
  ASSERT_TRUE(office::WordProcessor().convert({target}, "fodt", dir / "flat/", &flat).done());
  const std::string xml = readBytes(flat[0]);
  // A Letter page with margins of an inch.
  for (const char* expected :
       {"fo:page-width=\"8.5in\" fo:page-height=\"11in\"", "fo:margin-top=\"1in\"", "fo:margin-left=\"1in\""})
    EXPECT_NE(xml.find(expected), std::string::npos) << expected;
  // Every paragraph is in Courier New of 10 points: by its own style, or by the style of each
  // run of text in it.
  const auto courier10 = [&xml](const std::string& name) {
    const std::size_t at = xml.find("<style:style style:name=\"" + name + "\"");
    if (at == std::string::npos) return false;
    const std::string definition = xml.substr(at, xml.find("</style:style>", at) - at);
    return definition.find("style:font-name=\"Courier New\" fo:font-size=\"10pt\"") != std::string::npos;
  };
  const std::string body = xml.substr(xml.find("<office:body>"));
  const std::regex paragraph("<text:p text:style-name=\"([^\"]+)\"(/>|>(.*?)</text:p>)");
  const std::regex run("<text:span text:style-name=\"([^\"]+)\">.*?</text:span>");
  std::size_t paragraphs = 0;
  for (auto p = std::sregex_iterator(body.begin(), body.end(), paragraph); p != std::sregex_iterator(); ++p) {
    ++paragraphs;
    if (courier10((*p)[1].str())) continue;
    const std::string content = (*p)[3].str();
    EXPECT_FALSE(content.empty()) << p->str();
    EXPECT_TRUE(std::regex_replace(content, run, "").empty()) << "text outside a run: " << p->str();
    for (auto r = std::sregex_iterator(content.begin(), content.end(), run); r != std::sregex_iterator(); ++r)
      EXPECT_TRUE(courier10((*r)[1].str())) << r->str();
  }
  EXPECT_EQ(paragraphs, 4u) << body;
}

TEST_F(WordDocumentTest, WithoutAWorkingWordProcessorTheBoxSaysSoAndNothingIsWritten) {
  struct Case {
    const char* what;
    std::optional<std::string> script;  // the stand-in soffice; none: not on the PATH
    bool existing;
  };
  const Case cases[] = {
      {"soffice missing, new document", std::nullopt, false},
      {"soffice missing, existing document", std::nullopt, true},
      {"soffice failing, existing document", std::string("exit 0\n"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir / "bin");
    fs::create_directories(dir / "bin");
    if (c.script) {
      writeBytes(dir / "bin/soffice", "#!/bin/sh\n" + *c.script);
      fs::permissions(dir / "bin/soffice", fs::perms(0755));
    }
    fs::remove(target);
    if (c.existing) writeBytes(target, "the old document");
    ScopedEnv path("PATH", dir / "bin");
    AppRecorder app;
    app.optionsAnswers = {1};
    EXPECT_FALSE(run(*writer(), {"text"}));
    ASSERT_EQ(app.boxes.size(), 1u);
    EXPECT_EQ(app.boxes[0].text, kCannotStart);
    EXPECT_EQ(app.boxes[0].colourKind, 7);
    EXPECT_EQ(app.options.size(), c.script ? 1u : 0u) << "a missing word processor asks nothing";
    EXPECT_TRUE(app.of("showFile").empty());
    EXPECT_EQ(fs::exists(target), c.existing);
    if (c.existing) {
      EXPECT_EQ(readBytes(target), "the old document");
    }
    EXPECT_TRUE(reportsEmpty()) << "no UNIQ_ file is left";
  }
}

}  // namespace
