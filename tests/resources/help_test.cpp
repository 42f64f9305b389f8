// The help texts and the documentation page made from them. Each help file the help table is
// filled from exists, is plain ASCII in the rich-text subset the help screens show (entities for
// every other character, green for the buttons to click), and reads whole as rich text; the page
// laid beside the program holds every text, its placeholder replaced, under the heading of the
// Quick Help screen that shows it.
#include <gtest/gtest.h>

#include <QTextDocument>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "app/start.h"
#include "data/qivtables.h"
#include "notes/shell/qivapp.h"
#include "platform/runtime/source_tree.h"
#include "platform/system/file_system.h"
#include "tests/support/checkout_path.h"
#include "tests/support/modal_driver.h"
#include "tests/support/temp_folder.h"
#include "tools/helpsets.h"

namespace {

namespace fs = std::filesystem;

const fs::path kHelp = checkoutPath("resources/sysHelp");

const std::string kPlaceholder = "+|cName|+";

// The name and title that stand in for the placeholder, both in the screens' headings and in the
// texts, so the tests compare against one spelling.
std::string nameTitle() { return std::string(APP_SHORTNAME) + " " + QIVAPP::TITLE; }

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text, so a replacement that contains the searched
  // string is not replaced again. The searched string must not be empty: it would match at every
  // position and the loop would not end.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::string stripped(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  // Blank text has to leave here, because substr throws when it starts at npos.
  if (first == std::string::npos) return {};
  // The last position is inclusive, hence the 1: for "  ab \n" the first is 2 and the last is 3,
  // so 2 characters are kept.
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The first character that is neither printable ASCII nor a tab or line end, or -1.
long firstNonAscii(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // DEL (0x7F) counts as unprintable too, as do the control characters other than tab, line feed
    // and carriage return.
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c > 0x7E) return static_cast<long>(i);
  }
  return -1;
}

// What the help texts may hold beyond plain text.
const std::set<std::string> kTags{"p", "b", "i", "u", "br", "font", "ul", "ol", "li", "em", "strong"};
// Group 1 is the slash of a closing tag, group 2 the name and group 3 all the attributes with
// their leading spaces. Attribute values must stand in double quotes. The pattern takes upper-case
// names, but the set above holds lower-case ones, so <P> is a well-formed tag that is still
// refused.
const std::regex kTag(R"(<(/?)([A-Za-z0-9]+)((?:\s+[A-Za-z-]+="[^"]*")*)\s*/?>)");
// Numeric entities are decimal: &#233; passes, while the hexadecimal form &#xE9; does not.
const std::regex kEntity(R"(&(lt|gt|amp|quot|nbsp|#[0-9]+);)");

// Why a help text breaks the rules of the shipped form, or "".
std::string formFault(const std::string& text) {
  if (const long at = firstNonAscii(text); at >= 0) return "a character that is not ASCII at " + std::to_string(at);
  for (std::size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
    std::smatch tag;
    const std::string rest = text.substr(at);
    // match_continuous pins the match to this very "<". Without it, the search in "<b</p>" would
    // skip the broken tag and succeed on the "</p>" after it.
    if (!std::regex_search(rest, tag, kTag, std::regex_constants::match_continuous))
      return "a broken tag: " + rest.substr(0, 30);
    if (!kTags.count(tag[2].str())) return "the tag <" + tag[2].str() + ">";
    const std::string attributes = stripped(tag[3].str());
    // The comparison is with the exact text, so another colour, a second attribute or different
    // spacing is a fault. A closing </font> has a slash in group 1 and is not held to it.
    if (tag[2] == "font" && tag[1].str().empty() && attributes != "color=\"#008000\"")
      return "a font other than the legend's green: " + tag.str();
    if (tag[2] != "font" && !attributes.empty()) return "attributes on <" + tag[2].str() + ">";
  }
  for (std::size_t at = text.find('&'); at != std::string::npos; at = text.find('&', at + 1))
    if (!std::regex_search(text.substr(at), kEntity, std::regex_constants::match_continuous))
      return "an \"&\" that starts no entity: " + text.substr(at, 12);
  // Correct placeholders are taken out first, so a delimiter still there belongs to a wrong one:
  // "+|Name|+" stays whole and is caught by its "+|".
  const std::string shown = replaced(text, kPlaceholder, "");
  if (shown.find("+|") != std::string::npos || shown.find("|+") != std::string::npos) return "a misspelt placeholder";
  return {};
}

TEST(HelpTexts, EveryHelpFileExistsIsAsciiRichTextAndReadsWhole) {
  QtReady qt;
  const auto sources = data::QivTables::helpSources(kHelp.string() + "/");
  std::set<std::string> listed;
  for (const auto& [code, file] : sources) {
    SCOPED_TRACE(code + " " + file);
    // Bare file names are gathered for the check in the other direction at the end, where each
    // entry of the folder must be among them.
    listed.insert(fs::path(file).filename().string());
    ASSERT_TRUE(fs::is_regular_file(file));
    const std::string text = readBytes(file);
    ASSERT_FALSE(stripped(text).empty());
    EXPECT_EQ(formFault(text), "");
    // Rich text as the help screens read it: every tag understood (none left over as text), the
    // placeholder turned into the name.
    QTextDocument document;
    // Latin-1 maps each byte to one character, which suits text that the form check has just held
    // to ASCII.
    document.setHtml(QString::fromLatin1(replaced(text, kPlaceholder, nameTitle())));
    const std::string plain = document.toPlainText().toStdString();
    const auto count = [](const std::string& s, const std::string& what) {
      std::size_t n = 0;
      for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
      return n;
    };
    // Each "<" left in the plain text must come from an &lt; in the source; one more means that a
    // tag was shown as text. A "<" must therefore be written &lt; and not &#60;, which passes the
    // form check but would upset this count.
    EXPECT_EQ(count(plain, "<"), count(text, "&lt;"));
    // The name may come from a placeholder or be written out in the text, so both are counted in
    // the source.
    EXPECT_EQ(count(plain, nameTitle()), count(text, kPlaceholder) + count(text, nameTitle()));
  }
  // No help file lies there unread.
  for (const auto& entry : fs::directory_iterator(kHelp))
    EXPECT_TRUE(listed.count(entry.path().filename().string())) << entry.path();
}

TEST(HelpTexts, TheCheckOfTheFormCatchesWhatTheScreensCannotShow) {
  // Each text but the first breaks one rule, and the fault is compared in full. In the second,
  // "<p>caf" takes offsets 0 to 5, so the first byte of the two-byte character is at 6. An
  // ampersand fault quotes up to 12 characters and a broken tag up to 30, which here reaches the
  // end of the text.
  const struct {
    const char* text;
    const char* fault;
  } cases[] = {
      {"<p>Click <font color=\"#008000\">OK</font> &lt;here&gt;, +|cName|+.</p>", ""},
      {"<p>caf\xc3\xa9</p>", "a character that is not ASCII at 6"},
      {"<p>Save & Exit</p>", "an \"&\" that starts no entity: & Exit</p>"},
      {"<p><font color=\"#ff0000\">Red</font></p>", "a font other than the legend's green: <font color=\"#ff0000\">"},
      {"<p>see <a href=\"x\">this</a></p>", "the tag <a>"},
      {"<p>the +|Name|+ window</p>", "a misspelt placeholder"},
      {"<p>open <b</p>", "a broken tag: <b</p>"},
  };
  for (const auto& c : cases) EXPECT_EQ(formFault(c.text), c.fault) << c.text;
}

// Which Quick Help screen shows which help code, under which title; the general texts head the
// page.
std::map<std::string, std::pair<std::string, std::string>> screenOfEveryCode() {
  const std::string general = "GENERAL HELP";
  const std::string application = "QUICK HELP for " + nameTitle();
  const std::string topics = "QUICK HELP for Topic Keywords (System Tables)";
  const std::string query = "QUICK HELP for Query View";
  const std::string detail = "QUICK HELP for Notes Detail";
  const std::string zoom = "QUICK HELP for Zoom Window";
  const std::string outliner = "QUICK HELP for Outliner";
  const std::string lists = "QUICK HELP for Lists";
  const std::string projects = "QUICK HELP for Projects";
  // The value is the screen's heading and then the title of the area. The rows are grouped by
  // screen, which is why 05 follows 07 and 29 comes before 08; the map itself sorts by code, so
  // this order does not reach the tests.
  return {{"01", {general, "USING HELP"}},
          {"03", {general, "TOOLTIPS"}},
          {"04", {application, "QUICK START and HELP"}},
          {"06", {application, "ADD YOUR OWN INFORMATION"}},
          {"07", {application, "TOPICS"}},
          {"05", {application, "FACT SHEET"}},
          {"29", {topics, "About TOPICS MANAGEMENT"}},
          {"08", {topics, "SORT GROUPS"}},
          {"30", {topics, "USAGE REPORTS and the MERGE FUNCTION"}},
          {"09", {topics, "IMPORT and EXPORT"}},
          {"10", {query, "About QUERY VIEW"}},
          {"11", {query, "SEEK and SORT"}},
          {"12", {query, "FILTERS"}},
          {"13", {query, "TAGGING"}},
          {"23", {query, "TEXT SEARCH and OTHER OPTIONS"}},
          {"14", {detail, "About NOTE DETAIL"}},
          {"15", {detail, "EDIT"}},
          {"16", {detail, "LAUNCH"}},
          {"21", {detail, "ENCRYPTION"}},
          {"17", {detail, "ZOOM BUDDY WINDOW"}},
          {"18", {zoom, "About ZOOM DETAIL"}},
          {"19", {zoom, "TEXT FORMATTING"}},
          {"20", {zoom, "FILEs and URLs"}},
          {"22", {zoom, "SEARCH and REPLACE"}},
          {"24", {outliner, "About OUTLINER"}},
          {"25", {outliner, "CREATING NEW OUTLINES"}},
          {"26", {outliner, "OPERATIONS and SPECIAL CASES"}},
          {"27", {outliner, "ABOUT NOTES and the NOTES PANEL"}},
          {"28", {outliner, "EXPORT and IMPORT"}},
          {"31", {lists, "About QUICK LISTS"}},
          {"32", {lists, "ADDING ITEMS"}},
          {"33", {lists, "BRANCH ACTIONS"}},
          {"34", {projects, "About PROJECTS"}},
          {"35", {projects, "WORKING WITH PROJECTS"}},
          {"36", {projects, "DESKTOP ENVIRONMENT"}}};
}

// The screens' table, which the page is made from, names each help code's file as the help
// table is filled, and each screen's areas as the program shows them.
TEST(HelpTexts, TheScreensTableAgreesWithTheHelpTableAndTheScreens) {
  const HelpSets& sets = HelpSets::load();
  std::vector<std::pair<std::string, std::string>> files;
  for (const HelpText& text : sets.texts) files.emplace_back(text.code, (kHelp / (text.file + ".html")).string());
  std::vector<std::pair<std::string, std::string>> expected;
  for (const auto& [code, file] : data::QivTables::helpSources(kHelp.string() + "/"))
    expected.emplace_back(code, fs::path(file).lexically_normal().string());
  // The table's paths are resolved and then normalised, so that they can be compared as strings
  // with the paths from the help sources. The vectors are compared whole, so the order of the rows
  // and any repeated row count as well.
  for (auto& [code, file] : files) file = fs::path(sys::resolvePath(file)).lexically_normal().string();
  EXPECT_EQ(files, expected);
  const auto screens = screenOfEveryCode();
  for (const HelpScreen& screen : sets.screens)
    for (const HelpArea& area : screen.areas) {
      const auto shown = screens.find(area.code);
      ASSERT_NE(shown, screens.end()) << area.code;
      // The heading is rebuilt from the caption with a fixed prefix. Codes 01 and 03 have the
      // heading "GENERAL HELP" without that prefix, so an area carrying one of them would fail
      // here.
      EXPECT_EQ(shown->second.first, "QUICK HELP for " + replaced(screen.caption, kPlaceholder, nameTitle()));
      EXPECT_EQ(shown->second.second, area.title);
    }
  std::string why;
  HelpSets parsed;
  EXPECT_FALSE(HelpSets::parse("screen | QV | Query View | QUERY VIEW opens.\narea | ND | EDIT | 15\n", parsed, &why));
  EXPECT_EQ(why, "line 2: an area of ND outside its screen's rows");
  EXPECT_FALSE(HelpSets::parse("text | 01\n", parsed, &why));
  EXPECT_EQ(why, "line 1: a row of the wrong form: text | 01");
}

TEST(HelpTexts, TheDocumentationPageHoldsEveryTextUnderItsScreenHeading) {
  // The page is looked for beside the running program and not among the sources, so it must have
  // been put there before this test runs.
  const fs::path page = runtime::executableFolder() / (std::string(APP_SHORTNAME) + "Doc.htm");
  ASSERT_TRUE(fs::is_regular_file(page)) << page;
  const std::string html = readBytes(page.string());
  EXPECT_EQ(firstNonAscii(html), -1);
  EXPECT_EQ(html.find(kPlaceholder), std::string::npos);

  const auto screens = screenOfEveryCode();
  const auto sources = data::QivTables::helpSources(kHelp.string() + "/");
  std::size_t areas = 0;
  // The loop below finds a heading for each text; the equal count adds that the page has no
  // heading beyond those.
  for (std::size_t at = html.find("<h3>"); at != std::string::npos; at = html.find("<h3>", at + 1)) ++areas;
  EXPECT_EQ(areas, sources.size()) << "one heading for each help text, no more";
  for (const auto& [code, file] : sources) {
    SCOPED_TRACE(code + " " + file);
    const auto screen = screens.find(code);
    ASSERT_NE(screen, screens.end()) << "a help code no screen shows";
    const auto& [heading, title] = screen->second;
    // The screen's section: from its heading to the next.
    const std::size_t begin = html.find(">" + heading + "</h2>");
    // Matching from the ">" lets the h2 tag carry attributes, and the closing tag makes the
    // heading match to its end.
    ASSERT_NE(begin, std::string::npos) << heading;
    // The search starts behind this heading's own "<h2", so it finds the next section, or nothing
    // when this is the last one.
    const std::size_t end = html.find("<h2", begin);
    const std::string section = html.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    // The file's text gets the same trimming and naming that the page should show, since it is
    // then looked for character by character.
    const std::string text = replaced(stripped(readBytes(file)), kPlaceholder, nameTitle());
    // Title, wrapper and text are sought as one string inside the section, so a text under the
    // wrong title or on another screen fails even though the page holds it.
    EXPECT_NE(section.find("<h3>" + title + "</h3>\n<div class=\"help\">\n" + text + "\n</div>\n"), std::string::npos)
        << "under " << heading << " / " << title;
  }
}

}  // namespace
