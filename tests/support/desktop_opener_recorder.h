// Stands in for the desktop's opener (xdg-open) in launch tests: a script first on PATH records
// every address it is given, so nothing opens for real; once broken it fails as the opener does
// with no browser installed (exit 3: no program for the address).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <QTest>

#include "tests/support/environment.h"
#include "tests/support/temp_folder.h"

class DesktopOpenerRecorder {
 public:
  DesktopOpenerRecorder() {
    writeBytes(bin_ / "xdg-open",
               "#!/bin/sh\nhere=$(dirname \"$0\")\n"
               "if [ -e \"$here/broken\" ]; then exit 3; fi\nprintf '%s\\n' \"$1\" >> \"$here/opened\"\n");
    std::filesystem::permissions(bin_ / "xdg-open", std::filesystem::perms::owner_all);
  }

  void breakOpener() { writeBytes(bin_ / "broken", ""); }

  // The addresses the opener was given since the last call, once it has recorded `count` of
  // them (the opener runs on its own; after 10 s whatever it recorded).
  std::vector<std::string> opened(std::size_t count) {
    std::vector<std::string> lines;
    (void)QTest::qWaitFor(  // the caller judges what came
        [&] {
          lines.clear();
          const std::string text = readBytes(bin_ / "opened");
          for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
            lines.push_back(text.substr(at, end - at));
          return lines.size() >= count;
        },
        10000);
    std::filesystem::remove(bin_ / "opened");
    return lines;
  }

 private:
  TempFolder bin_;
  ScopedEnv path_{"PATH", bin_.path() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "")};
};
