// A tree branch printed as a list.
#include "data/tree_print.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "output/paramsprint.h"
#include "tests/data/tree_fixture.h"

namespace {

using treefixture::node;

// Prints a branch to a file in the fixture's folder and compares the bytes that arrive there.
class TreePrintTest : public treefixture::TreeTest {
 protected:
  std::string print(const std::string& parent, const std::string& child) {
    data::DS_OUTLINES lists("", true);
    auto writer = data::newOutputWriter();
    const std::string path = tmp.path() + "List.txt";
    // Both prints of a test use this path, so an earlier list must not be there to be read in
    // place of a failed print.
    std::filesystem::remove(path);
    writer->SOURCE(path);
    writer->CODETYPE("1");
    EXPECT_TRUE(data::printTreeBranch(std::move(writer), lists.READBRANCH(parent, child), "Quick Lists"));
    std::ifstream in(path, std::ios::binary);
    // Binary mode keeps each CR LF as written, which the expected texts spell out.
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(bytes.substr(0, 12), "Quick Lists ");
    return bytes.substr(bytes.find("\r\n") + 2);
  }
};

TEST_F(TreePrintTest, EachItemIndentedByItsLevelBelowThePrintedOneThenTheCount) {
  makeTree({node(data::tree::ROOT_PARENT, "01NOTES", "pre-Notes"), node("01NOTES", "1000001", "call Ann"),
            node("1000001", "2000002", "about the draft"), node("01NOTES", "1000003", "buy paper")});
  // The count includes the printed node: one list and three items below it make 4. Printed alone,
  // 1000003 loses its indent, because depth starts at the branch's own top.
  EXPECT_EQ(print(data::tree::ROOT_PARENT, "01NOTES"),
            "pre-Notes\r\n    call Ann\r\n        about the draft\r\n    buy paper\r\n\r\n"
            "*** QIV: 4 Items printed ***\r\n\r\n");
  EXPECT_EQ(print("01NOTES", "1000003"), "buy paper\r\n\r\n*** QIV: 1 Items printed ***\r\n\r\n");
}

}  // namespace
