// The help texts and the Quick Help screens that show them, as resources/helpSets.table lists
// them (its format is written at its head): which file each help code is filled from, the
// general texts every screen stands on, and per window code the screen's caption, the phrase of
// its auto-open check box and its titled areas with their help codes. The build makes the
// documentation page from the same table, so the page and the screens agree.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct HelpArea {
  std::string title;
  std::string code;  // the help table's HELPCODE
};

struct HelpScreen {
  std::string code;             // the window code ("QV")
  std::string caption;          // after "QUICK HELP for "; "+|cName|+" stands for the name and title
  std::string phrase;           // ends "Don't automatically open this Help Screen when "
  std::vector<HelpArea> areas;  // one to five, in screen order
};

struct HelpText {
  std::string code;
  std::string file;  // sysHelp/<file>.html
};

class HelpSets {
 public:
  static constexpr const char* PLACEHOLDER = "+|cName|+";
  static constexpr const char* FILE = "helpSets.table";

  std::vector<HelpText> texts;
  std::vector<HelpArea> general;
  std::vector<HelpScreen> screens;

  // The screen of a window code; nullptr for a code that has none.
  const HelpScreen* screen(std::string_view code) const;

  // Reads a table's text. On a malformed row answers false and says which line and why in
  // error; sets is then left in an unspecified state.
  static bool parse(std::string_view text, HelpSets& sets, std::string* error = nullptr);
  // The table of the resources' folder, read once and kept. A missing or malformed table is a
  // fault of the delivery and raises runtime::RuntimeError (the fault handler reports it).
  static const HelpSets& load();
};
