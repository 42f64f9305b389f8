// The main of every test binary: the process's own home and configuration folders
// (suite_home.h) before anything reads the environment, then the tests.
#include <gtest/gtest.h>

#include "tests/support/suite_home.h"

int main(int argc, char** argv) {
  const SuiteHome home;
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
