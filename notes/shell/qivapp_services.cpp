// The application's services to the note windows: the once-per-run messages, the launch of a
// note's web address or file, and the reporter window.
#include <algorithm>
#include <string_view>

#include "app/paramswindow.h"
#include "app/window_names.h"
#include "app/window_registry.h"
#include "app/windowmaster.h"
#include "core/sysid.h"
#include "core/value.h"
#include "notes/shell/dlgopen.h"
#include "notes/shell/memo_text.h"
#include "notes/shell/qivapp.h"
#include "notes/shell/qivshellwindow.h"
#include "platform/runtime/text_basics.h"
#include "core/window_keys.h"

// An id outside 1 to 4 gives an empty text, which ERRMSGUNIQUE takes as nothing to show.
std::string QIVAPP::UNIQUEMESSAGE(uint16_t id) {
  switch (id) {
    case 1: return "ENCRYPTED Note cannot be Tagged or Untagged without Decryption";
    case 2: return "NOTES must be Edited in Detail Window: Doubleclick to open";
    case 3: return "LIBRARY Sections may not be Edited";
    case 4: return "LIBRARY Title may not be Edited";
    default: return {};
  }
}

// The id is entered in UNIQUEMSGSHOWN before its text is looked up, so a second call with the same
// id returns at the first line, for an unknown id as well.
void QIVAPP::ERRMSGUNIQUE(uint16_t id) {
  if (std::find(UNIQUEMSGSHOWN.begin(), UNIQUEMSGSHOWN.end(), id) != UNIQUEMSGSHOWN.end()) return;
  UNIQUEMSGSHOWN.push_back(id);
  // An unknown id is a fault of the caller: an empty error line would only puzzle the user.
  const std::string text = UNIQUEMESSAGE(id);
  if (!text.empty()) ERR24(text, "CLICK");
}

// ---- launch --------------------------------------------------------------------------------

void QIVAPP::LAUNCH(const std::string& source, const std::string& text, bool fileNote) {
  // A marker counts wherever it stands, in the note's text or in its source. The web marker is
  // tested first, so a note with both kinds opens as a web address, and fileNote decides nothing
  // once a web marker was found.
  const auto holds = [&](std::string_view marker) {
    return text.find(marker) != std::string::npos || source.find(marker) != std::string::npos;
  };
  std::string type;
  if (holds(memotext::URLOPEN)) type = "URL";
  else if (holds(memotext::FILEOPEN) || fileNote) type = "FILE";
  if (type.empty()) {
    MSG24("Note does not define URL or FILE");
    return;
  }
  // A note of a known type but with an empty source ends here without a message, even if its text
  // holds a target.
  if (source.empty()) return;

  const bool web = type == "URL";
  const std::string identity = SYSID ? SYSID->NAME() : std::string();
  DLGOPEN dialog;
  dialog.setTexts(web ? "WEB LAUNCH" : "OPEN FILE", identity + " " + (web ? "Internet Address" : "External File"),
                  web ? "URL" : "Path/File", web ? "Expanded URL" : "Extended Path/File");
  dialog.setIcon(web);
  if (USEHELPTIPS) {
    const std::string tip = std::string("Note Source may contain valid ") + (web ? "Web address" : "File location") +
                            " of limited length without " + (web ? "<URL> markers" : "<FILE> markers");
    dialog.setTips(tip, web ? "Launch Web Browser and jump to Internet Site (invalid web addresses do nothing)"
                            : "Launch ANY File Type that has an associated Program within the <FILE> markers, "
                              "except BAT Files are opened in NotePad instead of running.");
  }
  // The source is the choice to begin with; the target from the text takes its place below when
  // the text holds a complete pair of markers.
  dialog.setSource(source);
  dialog.choose("_RB_Source");
  if (!text.empty()) {
    // The type's markers in any case, the target between them as written.
    const std::string upper = text::upper(text);
    const std::string_view open = web ? memotext::URLOPEN : memotext::FILEOPEN;
    const std::size_t s = upper.find(open);
    const std::size_t e = upper.find(web ? memotext::URLCLOSE : memotext::FILECLOSE);
    // A closing marker that comes before the opening one is refused, as the length would go below
    // zero. With a 5-character opening marker at 10 and the closing one at 40, the target starts
    // at 15 and is 25 characters long. The positions come from the upper-case copy but cut the
    // original, so both must have the same length.
    if (s != std::string::npos && e != std::string::npos && e > s) {
      dialog.setExpandedSource(text.substr(s + open.size(), e - s - open.size()));
      dialog.choose("_RB_ExpandedSource");
    } else {
      dialog.expandedOff();
    }
  }
  dialog.SHOW();
}

// ---- reports -------------------------------------------------------------------------------

void QIVAPP::APPREPORT(const std::string& reportId, const std::vector<std::string>& data) {
  const WindowClass* reporter = WindowRegistry::opener<WindowClass>(windownames::WINREPORTER);
  // A report that is already open needs no opener, so a missing reporter is an error just for a
  // key that is not open yet.
  const bool open = WINDOWMASTER && WINDOWMASTER->ISOPENED(reportId);
  if (!WINDOWMASTER || (!open && (!reporter || !*reporter))) {
    ERR24("The Reporter is not available in this version.", "CLICK");
    return;
  }
  PARAMSWINDOW params(windowkeys::REPORT);
  params.WINID = reportId;
  params.DATAARRAY = data;
  // The empty WindowClass can be passed on only for a report that is already open; the test above
  // has turned away the other case.
  WINDOWMASTER->CREATOR(shell(), reporter ? *reporter : WindowClass(), params);
}

// Each value becomes one line of text, in the array's order, and the other overload does the
// opening.
void QIVAPP::APPREPORT(const Array& data, const std::string& reportId) {
  std::vector<std::string> lines;
  lines.reserve(data.size());
  for (const Value& value : data) lines.push_back(value.toText());
  APPREPORT(reportId, lines);
}
