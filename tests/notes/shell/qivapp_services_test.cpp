// The application's services to the note windows, on the application started for real: the
// once-per-run messages.
#include <gtest/gtest.h>

#include "tests/notes/shell/notes_fixture.h"

namespace {

class NoteServices : public testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so app() is not used on an application
  // that failed to start.
  void SetUp() override { ASSERT_TRUE(run_.start()); }
  StartedApplication run_;
  QIVAPP& app() { return *run_.app; }
  void clearStatus() { run_.shell().statusMessage("", 1); }
};

TEST_F(NoteServices, EachUniqueMessageShowsOnlyTheFirstTimeInARun) {
  struct Case {
    uint16_t id;
    const char* text;
  } cases[] = {
      {1, "ENCRYPTED Note cannot be Tagged or Untagged without Decryption"},
      {2, "NOTES must be Edited in Detail Window: Doubleclick to open"},
      {3, "LIBRARY Sections may not be Edited"},
      {4, "LIBRARY Title may not be Edited"},
  };
  for (const Case& c : cases) {
    clearStatus();
    app().ERRMSGUNIQUE(c.id);
    EXPECT_EQ(run_.status(), c.text) << c.id;
    // Without this second clearing, the first call's text would still stand and hide whether the
    // repeat wrote anything.
    clearStatus();
    app().ERRMSGUNIQUE(c.id);
    EXPECT_EQ(run_.status(), "") << c.id;
  }
  clearStatus();
  app().ERRMSGUNIQUE(9);
  EXPECT_EQ(run_.status(), "");
  // Ids are kept once each, in order of first use: two calls apiece for 1 to 4 leave four entries,
  // and 9 is recorded although it showed no text.
  EXPECT_EQ(app().UNIQUEMSGSHOWN, (std::vector<uint16_t>{1, 2, 3, 4, 9}));
}

}  // namespace
