/*
 * Pins down the exact RTF text made from plain lines, both as a new document and as paragraphs
 * added to an existing one. rtfDocument builds the whole text, while rtfAppend has to find the
 * font table and the closing brace of a document it did not write, and returns an empty optional
 * when it cannot.
 */
#include "platform/office/rtf_text.h"

#include <gtest/gtest.h>

namespace {

TEST(RtfTextTest, EachLineIsAParagraphInTheFixedPitchFontWithCodePage1252Characters) {
  // Bytes from 0x80 up become hex escapes (0xE9 gives \'e9), a tab becomes \tab, braces and
  // backslashes are escaped, and the control byte 0x01 is dropped. The empty line keeps a
  // paragraph of its own.
  const std::string rtf = office::rtfDocument("Caf\xE9 \x80 5\r\n\r\n{a}\\b\tc\x01\r\n");
  EXPECT_EQ(rtf,
            "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset0 Courier New;}}\n"
            "\\pard\\plain\\f0\\fs20 Caf\\'e9 \\'80 5\\par\n"
            "\\pard\\plain\\f0\\fs20 \\par\n"
            "\\pard\\plain\\f0\\fs20 \\{a\\}\\\\b\\tab c\\par\n"
            "}\n");
  EXPECT_EQ(office::rtfDocument("last line without its end"),
            "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset0 Courier New;}}\n"
            "\\pard\\plain\\f0\\fs20 last line without its end\\par\n"
            "}\n");
}

// The shape the word processor writes: a font table with nested groups, the content, and the
// last paragraph closed by "\par" before the final brace.
const std::string kSaved =
    "{\\rtf1\\ansi\\deff3\\adeflang1025\n"
    "{\\fonttbl{\\f0\\froman\\fprq2\\fcharset0 Times New Roman;}{\\f5\\froman\\fprq2\\fcharset128 Liberation "
    "Mono{\\*\\falt Courier New};}{\\f12\\fnil\\fprq2\\fcharset128 DejaVu Sans;}}\n"
    "{\\colortbl;\\red0\\green0\\blue0;}\n"
    "\\pard\\plain \\f5 old \\{text\\}\n\\par }\n";

// The new font is numbered one above the highest in the table, 12 + 1 = 13, so existing references
// keep their meaning. Its entry must go before the brace that closes the whole table, not the one
// that closes a nested group. The content already ends in \par, so no second one is added.
TEST(RtfTextTest, AppendedParagraphsFollowTheContentInAFontAddedToTheTable) {
  const std::optional<std::string> merged = office::rtfAppend(kSaved, "new\r\n");
  ASSERT_TRUE(merged);
  EXPECT_EQ(*merged,
            "{\\rtf1\\ansi\\deff3\\adeflang1025\n"
            "{\\fonttbl{\\f0\\froman\\fprq2\\fcharset0 Times New Roman;}{\\f5\\froman\\fprq2\\fcharset128 Liberation "
            "Mono{\\*\\falt Courier New};}{\\f12\\fnil\\fprq2\\fcharset128 DejaVu Sans;}"
            "{\\f13\\fmodern\\fprq1\\fcharset0 Courier New;}}\n"
            "{\\colortbl;\\red0\\green0\\blue0;}\n"
            "\\pard\\plain \\f5 old \\{text\\}\n\\par \n"
            "\\pard\\plain\\f13\\fs20 new\\par\n"
            "}\n");
}

TEST(RtfTextTest, AnOpenLastParagraphIsClosedBeforeTheNewOnes) {
  // None of these endings closes its paragraph: the second is an escaped backslash followed by the
  // letters "par", and \pard is a different control word that merely starts like \par.
  for (const std::string& ending : {std::string("text}"), std::string("text\\\\par}"), std::string("\\pard}")}) {
    SCOPED_TRACE(ending);
    const std::optional<std::string> merged = office::rtfAppend("{\\rtf1{\\fonttbl{\\f0 A;}}" + ending, "x");
    ASSERT_TRUE(merged);
    const std::string expected = ending.substr(0, ending.size() - 1) + "\\par\n\\pard\\plain\\f1\\fs20 x\\par\n}";
    EXPECT_EQ(merged->substr(merged->size() - expected.size()), expected);
  }
}

TEST(RtfTextTest, WhatIsNotRtfWithAFontTableGivesNothing) {
  // In turn: no RTF header, no font table, an outer group that never closes, and a longer control
  // word that only begins with \fonttbl.
  for (const char* document :
       {"plain text", "{\\rtf1 no table}", "{\\rtf1{\\fonttbl{\\f0 A;}} unclosed", "{\\rtf1{\\fonttblx{\\f0 A;}}}"})
    EXPECT_FALSE(office::rtfAppend(document, "x")) << document;
}

}  // namespace
