// A test's own reports folder and output writers over it, one run at a time.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "output/paramsprint.h"
#include "tests/support/temp_folder.h"

class WriterFixture : public ::testing::Test {
 protected:
  std::string reports() const { return dir / "reports/"; }
  std::unique_ptr<PARAMSPRINT> writer(const std::string& target) {
    auto w = std::make_unique<PARAMSPRINT>(reports(), "QIV Notes");
    w->SOURCE(target);
    return w;
  }
  // One run: header lines and the given lines.
  static bool run(PARAMSPRINT& w, const std::vector<std::string>& lines, uint16_t mode = 5) {
    if (!w.FILEOPEN(mode)) return false;
    for (const std::string& line : lines) w.WRITE(line);
    return w.FILECLOSE();
  }
  // What is left in the reports folder (the temporary files are erased after every run).
  std::vector<std::string> reportsLeft() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(reports(), ec)) names.push_back(e.path().filename());
    return names;
  }

  TempFolder dir;
};
