// The progress of one long job. ProgressDialog appears once the job has run for a moment (a
// short job shows nothing), counts what the job's control says is done ("%1" in its label) of
// the whole ("%2"; while the whole is not known the bar just runs and the seconds are counted),
// and its "&CANCEL" button, Escape and its close box all cancel the control; it says
// "Cancelling..." until the job has stopped. While shown it is application-modal with the
// ordinary pointer: the windows go on repainting and nothing else takes the user's input.
//
// A job done on the GUI thread calls keepUp() between its pieces. runInBackground runs a job on
// a thread of its own and keeps the GUI thread's events going until the job has returned.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/runtime/job_control.h"

class QWidget;

namespace gui {

class ProgressDialog {
 public:
  // caption and label are Windows-1252 bytes.
  ProgressDialog(QWidget* owner, const std::string& caption, const std::string& label, runtime::JobControl& control);
  ~ProgressDialog();
  ProgressDialog(const ProgressDialog&) = delete;
  ProgressDialog& operator=(const ProgressDialog&) = delete;

  // Shows the count (and the dialog, once the job has run long enough).
  void refresh();
  // refresh, then handles the events waiting (at most every few hundredths of a second, so a
  // job may call it for every small piece); false once the job is cancelled.
  bool keepUp();
  bool shown() const;

  // How long a job runs before its dialog appears (tests show it at once).
  static void setShowAfter(std::chrono::milliseconds delay);
  static std::chrono::milliseconds showAfter();

  // The dynamic property that marks the dialog's window ("qivProgress"), for tools that drive
  // the program's boxes and must leave this one alone.
  static constexpr const char* PROPERTY = "qivProgress";

 private:
  class Window;
  std::unique_ptr<Window> window_;
};

// Runs work on a thread of its own and returns once it has returned (rethrowing what it threw),
// with a ProgressDialog over owner meanwhile. work must not touch widgets.
void runInBackground(QWidget* owner, const std::string& caption, const std::string& label, runtime::JobControl& control,
                     const std::function<void()>& work);

}  // namespace gui
