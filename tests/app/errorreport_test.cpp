// The error report written to the error log and shown by the global error handler, byte for
// byte, and the small text forms beside it.
#include <gtest/gtest.h>

#include <cerrno>
#include <source_location>
#include <stdexcept>

#include "app/errorreport.h"
#include "platform/runtime/runtime_settings.h"

namespace {

// An error that knows nothing of where it was raised.
runtime::RuntimeError placeless(runtime::GenCode code) {
  // The empty source location is passed explicitly, so that no file, line or function of this test
  // finds its way into the report.
  return runtime::RuntimeError(code, {}, std::source_location{});
}

// The network error flag belongs to the process, not to an error object, and every report prints
// it. It is cleared before and after each test, so a test that sets it cannot change the NetErr
// line of the next.
class ErrorReport : public testing::Test {
 protected:
  void SetUp() override { runtime::setNetErr(false); }
  void TearDown() override { runtime::setNetErr(false); }
};

TEST_F(ErrorReport, AnErrorWithEveryPieceGivesTheFullLayout) {
  runtime::RuntimeError error =
      runtime::RuntimeError::fromOs(runtime::GenCode::Open, ENOENT, "DBUSEAREA", "/data/NoteKeep.DBF")
          .setFuncSym("void WINNOTES::SAVE(int)")
          .setDescription("Cannot open file")
          .setSubSystem("DBFCDX")
          .setSubCode(1001)
          .setSubCodeText("open failed");
  // Set after the error is built: the report takes the flag as it stands when the text is made,
  // hence "Yes" below.
  runtime::setNetErr(true);
  const std::string report = ERR_ASSTRING(error, "KEL:QIV, v4.44");
  // The pieces after "Error in" form one line, joined by blanks. The module is still this file,
  // while the function is the one given to setFuncSym. The line number is asked of the error, so
  // the test survives edits above it.
  const std::string expected =
      "*** ERROR! ***\r\n"
      "KEL:QIV, v4.44\r\n"
      "NetErr() - Yes\r\n"
      "Module: [errorreport_test.cpp]\r\n"
      "Called from: WINNOTES::SAVE, Line #" +
      std::to_string(error.line()) +
      "\r\n"
      "Error in [Function: WINNOTES::SAVE]"
      " Generic code: [12, Open error]"
      " Error Description: [Cannot open file]"
      " Sub-System: [DBFCDX]"
      " Sub-System Code: [1001]"
      " Sub-System Description: [open failed]"
      " Failed Operation: [DBUSEAREA]"
      " Filename: [/data/NoteKeep.DBF]"
      " OS Error Code: [2] - No such file or directory\r\n"
      "*** Error Statement ***";
  EXPECT_EQ(report, expected);
}

TEST_F(ErrorReport, AnErrorWithNothingKnownEndsItsLineAfterUnknown) {
  const runtime::RuntimeError error = placeless(runtime::GenCode::None);
  // Without a place the "Module" and "Called from" lines drop out, and a code of None adds no
  // piece. The blank after "No" is part of the text.
  EXPECT_EQ(ERR_ASSTRING(error, "System ERR_KELHandler"),
            "*** ERROR! ***\r\n"
            "System ERR_KELHandler\r\n"
            "NetErr() - No \r\n"
            "Error in [Unknown]\r\n"
            "*** Error Statement ***");
}

TEST_F(ErrorReport, AnObjectsOperationIsNamedWhenNoFunctionIs) {
  runtime::RuntimeError error(runtime::GenCode::NoMethod, "", std::source_location{});
  error.setMethodSelf("WINNOTES{N000042}");
  const std::string report = ERR_ASSTRING(error, "src");
  EXPECT_NE(report.find("\r\nError in [Method: WINNOTES{N000042}] Generic code: [10, No exported method]\r\n"),
            std::string::npos)
      << report;
}

TEST_F(ErrorReport, AForeignExceptionBecomesAStateErrorWithItsMessage) {
  const runtime::RuntimeError error = runtimeErrorOf(std::make_exception_ptr(std::logic_error("index out of step")));
  EXPECT_EQ(ERR_ASSTRING(error, "src"),
            "*** ERROR! ***\r\nsrc\r\nNetErr() - No \r\n"
            "Error in [Unknown] Generic code: [28, Invalid state]"
            " Error Description: [index out of step]\r\n*** Error Statement ***");
  // An allocation failure keeps a code of its own instead of falling under the invalid state that
  // other exceptions get.
  EXPECT_EQ(runtimeErrorOf(std::make_exception_ptr(std::bad_alloc())).genCode(), runtime::GenCode::Memory);
}

TEST(ErrorReportTexts, SmallTextForms) {
  EXPECT_EQ(SAYLOGIC(true), "Yes");
  EXPECT_EQ(SAYLOGIC(false), "No ");
  EXPECT_EQ(SAYDIMENSION(QSize(780, 560)), "(780,560)");
  EXPECT_EQ(SAYDIMENSION(std::nullopt), "(oDim <NIL>)");
  EXPECT_EQ(SAYPOINT(QPoint(-5, 20)), "(-5,20)");
  EXPECT_EQ(SAYPOINT(std::nullopt), "<NULL_POINT>");
}

TEST(ErrorReportTexts, CallStackListsFramesAndSkipsTheBuilderAndItsCaller) {
  const std::vector<CallFrame> frames{
      {"ERR_ASSTRING", 10}, {"ERR_KELHANDLER", 20}, {"WINNOTES::SAVE", 412}, {"START", 7}, {"", 1}, {"after", 2}};
  EXPECT_EQ(SAYCALLSTACK(frames, true), "Called from: WINNOTES::SAVE, Line #412\r\nCalled from: START, Line #7\r\n");
  EXPECT_EQ(SAYCALLSTACK(frames, false).substr(0, 36), "Called from: ERR_ASSTRING, Line #10\r");
  EXPECT_EQ(SAYCALLSTACK({}, false), "");
}

TEST(ErrorReportTexts, RoutineNamesLoseReturnTypeAndParameters) {
  EXPECT_EQ(routineName("void WINNOTES::SAVE(int)"), "WINNOTES::SAVE");
  // The blanks and commas inside template arguments must not be taken for the end of the return
  // type or the name, and the trailing const goes with the parameters.
  EXPECT_EQ(routineName("std::vector<int> data::KELSERVER::LIST(const std::map<int, int>&) const"),
            "data::KELSERVER::LIST");
  EXPECT_EQ(routineName("main"), "main");
  EXPECT_EQ(routineName(""), "");
}

}  // namespace
