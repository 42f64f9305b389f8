// The notes application's per-user options: 25 values of the user's settings section, read once
// after the log-on and written once at exit. The read writes nothing: a value not yet stored is
// read as its default, and is first stored by the exit, with what it holds then.
#include <cstdlib>

#include "core/sysid.h"
#include "notes/shell/qivapp.h"

namespace {

// The platform's text-to-number conversion: leading blanks, sign, digits; 0 without digits.
long number(const std::string& text) {
  const std::size_t at = text.find_first_not_of(' ');
  return at == std::string::npos ? 0 : std::strtol(text.c_str() + at, nullptr, 10);
}

uint16_t word(const std::string& text) { return static_cast<uint16_t>(number(text)); }

// Only the exact texts "1" and ".T." are TRUE.
bool logic(const std::string& text) { return text == "1" || text == ".T."; }

std::string logicText(bool on) { return on ? "1" : "0"; }

}  // namespace

const std::vector<std::string>& QIVAPP::USEROPTNAMES() {
  static const std::vector<std::string> names{
      "ZoomFontSize",      "OutputExt",       "NotesBrushType",  "EnableMsg24",       "BrowserStyle",
      "EnableSound",       "ColorMode",       "ZoomWinWidth",    "ZoomWinHeight",     "OutlinerWidth",
      "OutlinerHeight",    "RptFontSize",     "LessonsGuideNo",  "UseMenuDesc",       "UseHelpTips",
      "AutoOpenQueryView", "AutoOpenWindows", "AutoOpenProject", "AutoOpenQuickList", "ConfirmDeletions",
      "QuickListWidth",    "QuickListHeight", "QuickListFocus",  "OutlinerFocus",     "DetailFontSize"};
  return names;
}

void QIVAPP::USEROPTSSETUP() {
  if (!SYSID) return;
  // Read as stored: a read that leaves the placeholder behind put "<Unknown>" into the settings
  // file for every option not yet stored, a value none of them can hold, and a run that ended
  // without its exit (killed, a crash, the power gone) left it there.
  const std::vector<std::string> v = SYSID->storedUserValues(USEROPTNAMES());
  // Missing, blank or the placeholder of an older run.
  auto missing = [&](std::size_t n) { return v[n].empty(); };
  auto text = [&](std::size_t n, const char* fallback) { return missing(n) ? std::string(fallback) : v[n]; };
  auto num = [&](std::size_t n, long fallback) { return missing(n) ? fallback : number(v[n]); };
  auto yes = [&](std::size_t n, bool fallback) { return missing(n) ? fallback : logic(v[n]); };

  // Values without a default of their own read as 0 or FALSE when missing.
  ZOOMFONTSIZE = missing(0) ? 0 : word(v[0]);
  OUTPUTEXT = text(1, ".txt");
  NOTESBRUSHTYPE = text(2, "C");
  ENABLEMSG24 = missing(3) ? false : logic(v[3]);
  BROWSERSTYLE = missing(4) ? 0 : word(v[4]);
  SOUNDACTIVE = missing(5) ? false : logic(v[5]);
  // "0" stands for the enhanced colours (3); a missing value is 0.
  COLORMODE(missing(6) ? 0 : v[6] == "0" ? 3 : word(v[6]));
  ZOOMWINSIZE = QSize(static_cast<int>(num(7, 500)), static_cast<int>(num(8, 400)));
  OUTLINERSIZE = QSize(static_cast<int>(num(9, 720)), static_cast<int>(num(10, 400)));
  RPTFONTSIZE = static_cast<uint16_t>(num(11, 10));
  LESSONSGUIDENO = static_cast<uint16_t>(num(12, 1));
  USEMENUDESC = yes(13, true);
  USEHELPTIPS = yes(14, true);
  AUTOOPENQUERYVIEW = yes(15, true);
  AUTOOPENWINDOWS = text(16, "");
  AUTOOPENPROJECT = text(17, "");
  ACTIVEPROJECT = AUTOOPENPROJECT;
  AUTOOPENQUICKLIST = yes(18, true);
  CONFIRMDELETIONS = yes(19, true);
  QUICKLISTSIZE = QSize(static_cast<int>(num(20, 270)), static_cast<int>(num(21, 470)));
  QUICKLISTFOCUS = text(22, "");
  OUTLINERFOCUS = text(23, "");
  DETAILFONTSIZE = static_cast<uint16_t>(num(24, 10));
  optionsRead_ = true;
}

void QIVAPP::USEROPTSEXIT() {
  if (!SYSID || !optionsRead_) return;
  auto n = [](long value) { return std::to_string(value); };
  const std::vector<std::string>& names = USEROPTNAMES();
  const std::vector<std::string> values{n(ZOOMFONTSIZE),
                                        OUTPUTEXT,
                                        NOTESBRUSHTYPE,
                                        logicText(ENABLEMSG24),
                                        n(BROWSERSTYLE),
                                        logicText(SOUNDACTIVE),
                                        n(COLORMODE()),
                                        n(ZOOMWINSIZE.width()),
                                        n(ZOOMWINSIZE.height()),
                                        n(OUTLINERSIZE.width()),
                                        n(OUTLINERSIZE.height()),
                                        n(RPTFONTSIZE),
                                        logicText(LESSONSGUIDETOGGLE),
                                        logicText(USEMENUDESC),
                                        logicText(USEHELPTIPS),
                                        logicText(AUTOOPENQUERYVIEW),
                                        AUTOOPENWINDOWS,
                                        AUTOOPENPROJECT,
                                        logicText(AUTOOPENQUICKLIST),
                                        logicText(CONFIRMDELETIONS),
                                        n(QUICKLISTSIZE.width()),
                                        n(QUICKLISTSIZE.height()),
                                        QUICKLISTFOCUS,
                                        OUTLINERFOCUS,
                                        n(DETAILFONTSIZE)};
  SYSID::Pairs pairs;
  for (std::size_t i = 0; i < names.size(); ++i) pairs.emplace_back(names[i], values[i]);
  SYSID->REGISTRYUSERSET(pairs);
}
