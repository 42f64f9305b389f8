// The Encrypt toggle without its window: what is asked, said and stored, and that nothing
// changes unless the store succeeded.
#include <gtest/gtest.h>

#include <optional>

#include "core/kelcrypt.h"
#include "notes/note/note_encryption.h"
#include "tests/support/app_recorder.h"

namespace {

using data::PASSDATA;

// Runs the toggle with recorders in place of the table and the dialog: toggle() passes one
// callback that notes each attempt to store and one that notes each question and gives the
// prepared answer.
class EncryptionToggleTest : public testing::Test {
 protected:
  KELCRYPT table;
  AppRecorder app;
  std::vector<std::pair<int, std::string>> asked;  // mode, hint
  std::vector<std::pair<std::string, long>> stored;
  // Left empty, it yields a default PASSDATA, the same answer as a cancelled dialog.
  std::optional<PASSDATA> answer;
  bool storeWorks = true;

  notes::EncryptionToggle toggle(const std::string& memo, long type) {
    return notes::toggleEncryption(
        table, memo, type,
        [this](const std::string& m, long t) {
          // Noted before the result is given, so a refused store still counts as tried.
          stored.emplace_back(m, t);
          return storeWorks;
        },
        [this](int mode, const std::string& hint) {
          asked.emplace_back(mode, hint);
          return answer.value_or(PASSDATA{});
        });
  }
  // Lets the expected memos be written in readable form and enciphered for the comparison.
  std::string T(const std::string& s) { return table.CYCLICTABLE(s); }
};

TEST_F(EncryptionToggleTest, EnciphersAsChosenAndDeciphersBackStoringFirst) {
  answer = PASSDATA{true, false, "ROSE", "flower"};
  const auto on = toggle("a note\r\n", 4);  // a file note stays one
  ASSERT_TRUE(on.changed);
  EXPECT_EQ(asked, (std::vector<std::pair<int, std::string>>{{2, ""}}));
  // The header carries the lengths of what follows it: D, the fourth letter, for the four of ROSE,
  // and 06 for the six of flower. Password, hint and text then follow without separators.
  EXPECT_EQ(on.memo, T("<@D|!06*>ROSEflowera note\r\n"));
  // Enciphering adds 2 to the type: 4 becomes 6 here, and deciphering brings it back to 4.
  EXPECT_EQ(on.noteType, 6);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0], std::make_pair(on.memo, 6L));

  answer = PASSDATA{true, false, "ROSE", ""};
  const auto off = toggle(on.memo, on.noteType);
  ASSERT_TRUE(off.changed);
  // The hint shown comes out of the enciphered memo, as the toggle is given no other source for
  // it.
  EXPECT_EQ(asked.back(), std::make_pair(1, std::string("flower")));
  EXPECT_EQ(off.memo, "a note\r\n");
  EXPECT_EQ(off.noteType, 4);

  // The automatic form is deciphered without a question.
  asked.clear();
  const auto automatic = toggle(T("<@9|!Rs*>text \xFE"), 2);
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(automatic.memo, "text \xFE");
  EXPECT_TRUE(app.errors().empty());
}

TEST_F(EncryptionToggleTest, NothingChangesWithoutAStoredResult) {
  // Only the last row gets as far as storing. The hint of 100 characters is one more than the
  // header's two digits can express.
  struct Case {
    const char* name;
    std::string memo;
    long type;
    std::optional<PASSDATA> answer;
    bool storeWorks;
    std::string error, sound;
    bool storeTried;
  } cases[] = {
      {"blank memo", "   ", 0, std::nullopt, true, "No Data", "CLICK", false},
      {"cancelled", "text", 0, PASSDATA{}, true, "", "", false},
      {"wrong password", T("<@B|!00*>PWtext"), 2, PASSDATA{true, false, "PX", ""}, true, "INVALID Password", "CHIME",
       false},
      {"empty password", T("<@B|!00*>PWtext"), 2, PASSDATA{false, false, "", ""}, true, "", "", false},
      {"damaged", T("<@[|!00*>PWtext"), 2, std::nullopt, true, "damaged", "CHIME", false},
      {"hint too long", "text", 0, PASSDATA{true, false, "PW", std::string(100, 'h')}, true, "Hint", "CHIME", false},
      {"store refused", "text", 0, PASSDATA{true, true, "", ""}, false, "Encryption was not changed", "ALERT", true},
  };
  for (const Case& c : cases) {
    // The recorders are shared by all rows, so what an earlier row left must go first.
    app.events.clear();
    stored.clear();
    answer = c.answer;
    storeWorks = c.storeWorks;
    const auto result = toggle(c.memo, c.type);
    EXPECT_FALSE(result.changed) << c.name;
    EXPECT_EQ(!stored.empty(), c.storeTried) << c.name;
    if (c.error.empty()) {
      EXPECT_TRUE(app.errors().empty()) << c.name;
    } else {
      // ASSERT stops here because the next lines read the first error.
      ASSERT_EQ(app.errors().size(), 1u) << c.name;
      EXPECT_NE(app.errors()[0].text.find(c.error), std::string::npos) << c.name << ": " << app.errors()[0].text;
      EXPECT_EQ(app.errors()[0].sound, c.sound) << c.name;
    }
  }
}

}  // namespace
