#include "platform/system/forked_process.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ForkedProcess, CarriesLinesBothWaysAndEndsWithItsFunctionsAnswer) {
  sys::ForkedProcess copy([](sys::ForkedProcess::Lines& lines) {
    lines.send("ready");
    int answered = 0;
    while (const auto line = lines.receive()) {
      lines.send("echo " + *line);
      ++answered;
    }
    return answered;  // the input ended: the original closed its end
  });
  ASSERT_TRUE(copy.started());
  EXPECT_EQ(copy.lines().receive(), "ready");
  for (const char* line : {"one", "two words", ""}) {
    ASSERT_TRUE(copy.lines().send(line));
    EXPECT_EQ(copy.lines().receive(), std::string("echo ") + line);
  }
  EXPECT_EQ(sys::ForkedProcess([](sys::ForkedProcess::Lines&) { return 7; }).wait(), 7);
  EXPECT_EQ(sys::ForkedProcess([](sys::ForkedProcess::Lines&) -> int { throw 1; }).wait(), 1);
}

TEST(ForkedProcess, AKilledCopyEndsAtOnceAndItsLinesEnd) {
  sys::ForkedProcess copy([](sys::ForkedProcess::Lines& lines) {
    lines.send("waiting");
    while (lines.receive()) {
    }
    return 0;
  });
  ASSERT_EQ(copy.lines().receive(), "waiting");
  copy.kill();
  EXPECT_EQ(copy.wait(), -1);
  EXPECT_EQ(copy.lines().receive(), std::nullopt);
}

// Copies started later do not keep an earlier copy's input open: each one ends as soon as
// the original lets its own input go.
TEST(ForkedProcess, EachCopySeesTheEndOfItsInputWhateverCopiesCameLater) {
  auto waiter = [](sys::ForkedProcess::Lines& lines) {
    lines.send("up");
    while (lines.receive()) {
    }
    return 3;
  };
  auto first = std::make_unique<sys::ForkedProcess>(waiter);
  sys::ForkedProcess second(waiter);
  ASSERT_EQ(first->lines().receive(), "up");
  ASSERT_EQ(second.lines().receive(), "up");
  first.reset();  // would wait for ever were second holding first's input open
  EXPECT_TRUE(second.lines().send("still here"));
}

}  // namespace
