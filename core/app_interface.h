// What framework code may ask of the running application object when it has to tell the user
// something. core/ and data/ call only this interface, so they build and test without a
// display; the GUI application implements it, tests use tests/support/app_recorder.h.
//
// Texts (messages, captions, button captions) are the system's own Windows-1252 bytes; the
// implementation converts them at the GUI boundary. Paths are native file-system paths.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/job_control.h"

namespace core {

struct InfoBoxButton {
  std::string caption;  // "&" marks the mnemonic letter
  std::string tooltip;  // empty: none
  // This button has the keys when the box opens (Enter presses it); none marked: the first. A
  // box that asks before something is deleted marks the choice that keeps it.
  bool focused = false;
};

// The deleting choice of a box that asks before something is deleted. Its letter is L, which
// asks nothing in the windows that raise such boxes (Alt+L there brings the quick lists forward
// at most): the chord that opened the box (Alt+D), pressed again, finds nothing in it.
inline constexpr const char* deleteChoice = "DE&LETE";

// One modal message box (the five-button information box). The caller has filled every
// default already; the application only shows it.
struct InfoBoxRequest {
  std::string text;     // CR LF pairs are line breaks
  std::string caption;  // empty: the application's name and title; "+X": name and title, " X"
  std::vector<InfoBoxButton> buttons{{"&OK", ""}, {"E&XIT", ""}};  // one to five, left to right
  std::string sound;            // named sound played just before the box shows; empty: silent
  int colourKind = 5;           // 5 message, 6 help, 7 error, 8 network, 9 debug
  std::string icon;             // icon resource name such as "Icon_App"; empty: none
  std::string alignment = "L";  // "L", "C" or "R"
  int helpButton = 0;           // this button opens a help box with helpText instead of closing; 0: none
  std::string helpText;
};

// The two-choice option dialog: a window caption, a group caption and two choices.
struct OptionsRequest {
  std::string caption;
  std::string groupCaption;
  std::string firstChoice;
  std::string secondChoice;
  std::string icon;  // icon resource name such as "Icon_Paper"; empty: none
};

// What a progress dialog says: its caption and the line under it, where "%1" stands for the
// amount done and "%2" for the whole amount.
struct ProgressRequest {
  std::string caption;  // empty: the application's name and title
  std::string label;
};

// A long job the GUI thread does itself, piece by piece.
class ProgressWatch {
 public:
  virtual ~ProgressWatch() = default;
  // Between two pieces: shows how far the job has come (a dialog, once it has taken a moment),
  // lets the windows repaint and answers false once the user has cancelled it.
  virtual bool keepUp() = 0;
};

class AppInterface {
 public:
  virtual ~AppInterface() = default;

  // Status-bar message.
  virtual void MSG24(const std::string& text) = 0;
  // Status-bar error message, then the named sound (empty name: silent).
  virtual void ERR24(const std::string& text, const std::string& sound) = 0;
  // Plays a named sound ("ERROR", "ALERT", "CLICK", "CHIMES", "DING") without waiting;
  // an empty name, sounds switched off or no media folder give silence.
  virtual void PLAYSOUND(const std::string& sound) = 0;

  // Shows a modal box and answers the number of the pressed button (1 = first), or 0 when
  // the box was closed without a button. A yes/no/cancel question is a box with three buttons.
  virtual int infoBox(const InfoBoxRequest& box) = 0;
  // Asks the two-choice option dialog: 1 first choice, 2 second choice, 0 left with its exit.
  virtual int askOptions(const OptionsRequest& options) = 0;
  // Lets the user choose a folder, starting at startFolder. Answers the chosen folder (without
  // trailing "/" except the root), or "" when cancelled or when no picker is available.
  virtual std::string pickFolder(const std::string& title, const std::string& startFolder) = 0;

  // Hands a file to the desktop to open it in its associated program (never executes it).
  virtual void showFile(const std::string& path) = 0;
  // Opens a finished file with the desktop (the shell window's SHELLFILEOPEN) and answers true;
  // a missing file gives the status-bar error title + " File NOT available in this version."
  // with the sound "CLICK" and answers false.
  virtual bool SHELLFILEOPEN(const std::string& file, const std::string& title, int showCommand);
  // Prints through a printer job of the given name. When the job is valid the application calls
  // layout with the job's line length in characters and prints the lines it answers. Answers
  // false when nothing was printed (no printer, or the printer failed); the application has then
  // told the user so.
  virtual bool printLines(const std::string& jobName,
                          const std::function<std::vector<std::string>(int lineLength)>& layout) = 0;
  // Shows (true) and takes back (false) the busy pointer around long work; calls nest.
  virtual void busyPointer(bool /*on*/) {}
  // Watches a job that the caller does in pieces on this thread; control counts it and the
  // user's cancel reaches it. Without a display only the cancel is looked at.
  virtual std::unique_ptr<ProgressWatch> watchProgress(const ProgressRequest& request, runtime::JobControl& control);
  // Runs work on a thread of its own and returns once it has returned; meanwhile this (GUI)
  // thread shows how far control has come, keeps answering events, and a cancel by the user
  // reaches control. work must tell nobody anything through this interface and use no table
  // server: it hands its result back to its caller. Without a display work runs right here.
  virtual void runInBackground(const ProgressRequest& request, runtime::JobControl& control,
                               const std::function<void()>& work);

  // Developer mode and the debug log.
  virtual bool DEBUGON() const = 0;
  virtual void DBGWRITE(const std::string& text) = 0;
};

// The running application object. Before one is set (and after it is cleared) a silent one
// answers: no message, no sound, every box closed without a button, every picker cancelled.
AppInterface& runningApp();
// Makes app the running application object (nullptr: back to the silent one); answers the
// previous one, or nullptr when the silent one was in place.
AppInterface* setRunningApp(AppInterface* app);

}  // namespace core
