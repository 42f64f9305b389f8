/*
 * Checks the error object that carries a failure's details from where it is raised to where it is
 * reported: codes, texts, arguments and source position. One test throws it through a helper and
 * catches it as a std::exception; the others build it in place or query the text functions
 * directly.
 */
#include "platform/runtime/runtime_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string_view>

namespace {

using runtime::GenCode;
using runtime::RuntimeError;

// The function's name is part of the test, which looks for it in the recorded symbol.
void openBrokenTable() {
  throw RuntimeError::fromOs(GenCode::Open, ENOENT, "DBUSEAREA", "/data/notes.dbf")
      .setSubSystem("DBFCDX")
      .setSubCode(1001)
      .setArgs({"notes", "SHARED"});
}

TEST(RuntimeError, CarriesEveryFieldTheErrorReportPrints) {
  try {
    openBrokenTable();
    FAIL() << "nothing thrown";
  } catch (const std::exception& thrown) {
    // Catching by the base class and casting back shows that the chained setters still throw the
    // full type, with its fields intact.
    const auto* error = dynamic_cast<const RuntimeError*>(&thrown);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->genCode(), GenCode::Open);
    EXPECT_EQ(error->osCode(), ENOENT);
    EXPECT_EQ(error->description(), "No such file or directory");
    EXPECT_EQ(error->operation(), "DBUSEAREA");
    EXPECT_EQ(error->fileName(), "/data/notes.dbf");
    EXPECT_EQ(error->subSystem(), "DBFCDX");
    EXPECT_EQ(error->subCode(), 1001);
    EXPECT_EQ(error->severity(), runtime::Severity::Error);
    EXPECT_EQ(error->args(), (std::vector<std::string>{"notes", "SHARED"}));
    // Where it was raised: this file, inside openBrokenTable.
    EXPECT_TRUE(std::string_view(error->module()).ends_with("runtime_error_test.cpp"));
    EXPECT_GT(error->line(), 0);
    EXPECT_NE(error->funcSym().find("openBrokenTable"), std::string::npos);
    // The summary is built from the generic text, description, operation in square brackets and
    // file in parentheses. The next test has neither operation nor file, and its summary ends
    // after the description.
    EXPECT_STREQ(thrown.what(), "Open error: No such file or directory [DBUSEAREA] (/data/notes.dbf)");
  }
}

TEST(RuntimeError, AnObjectsOperationTakesThePlaceOfTheFunctionName) {
  RuntimeError error(GenCode::State, "record pointer beyond the end");
  EXPECT_FALSE(error.funcSym().empty());
  error.setMethodSelf("KELSERVER{notes}");
  // Setting the object clears the function symbol recorded at construction, so a report has one or
  // the other.
  EXPECT_EQ(error.funcSym(), "");
  EXPECT_EQ(error.methodSelf(), "KELSERVER{notes}");
  EXPECT_STREQ(error.what(), "Invalid state: record pointer beyond the end");
}

TEST(RuntimeError, GenericCodesHaveTexts) {
  EXPECT_EQ(runtime::genCodeText(GenCode::None), "");
  // Codes are walked as integers from 1 through State, so a code numbered above State is not
  // reached here.
  for (int code = 1; code <= static_cast<int>(GenCode::State); ++code) {
    const std::string text = runtime::genCodeText(static_cast<GenCode>(code));
    EXPECT_FALSE(text.empty()) << code;
    EXPECT_NE(text, "Unknown error") << code;
  }
  EXPECT_EQ(runtime::osErrorText(EACCES), "Permission denied");
}

}  // namespace
