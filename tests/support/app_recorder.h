// A stand-in application object for tests: records everything framework code tells the user
// and answers questions from a script. Install it for the life of a test:
//   AppRecorder app;             // becomes the running application object
//   app.infoBoxAnswers.push_back(2);
//   ... code under test ...
//   EXPECT_EQ(app.errors().at(0).sound, "ERROR");
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "core/app_interface.h"

class AppRecorder : public core::AppInterface {
 public:
  struct Event {
    std::string kind;   // "MSG24", "ERR24", "PLAYSOUND", "infoBox", "askOptions", "pickFolder",
                        // "showFile", "printLines", "DBGWRITE"
    std::string text;   // message, box text, picker title, path, job name or debug text
    std::string sound;  // ERR24's and PLAYSOUND's sound; an info box's sound
  };

  // Scripted answers, taken from the front; when a queue is empty the default answer applies
  // (box closed without a button: 0, options left: 0, picker cancelled: "").
  std::deque<int> infoBoxAnswers;
  std::deque<int> optionsAnswers;
  std::deque<std::string> folderAnswers;
  int printLineLength = 80;  // line length of the pretend printer job
  bool printerValid = true;  // false: printLines finds no valid job
  bool debugOn = false;

  std::vector<Event> events;
  std::vector<core::InfoBoxRequest> boxes;        // every box shown, in order
  std::vector<core::OptionsRequest> options;      // every option dialog shown, in order
  std::vector<std::vector<std::string>> printed;  // the lines of each print job

  AppRecorder() { previous_ = core::setRunningApp(this); }
  ~AppRecorder() override { core::setRunningApp(previous_); }
  AppRecorder(const AppRecorder&) = delete;
  AppRecorder& operator=(const AppRecorder&) = delete;

  void MSG24(const std::string& text) override { events.push_back({"MSG24", text, ""}); }
  void ERR24(const std::string& text, const std::string& sound) override { events.push_back({"ERR24", text, sound}); }
  void PLAYSOUND(const std::string& sound) override { events.push_back({"PLAYSOUND", "", sound}); }
  int infoBox(const core::InfoBoxRequest& box) override {
    events.push_back({"infoBox", box.text, box.sound});
    boxes.push_back(box);
    return take(infoBoxAnswers, 0);
  }
  int askOptions(const core::OptionsRequest& request) override {
    events.push_back({"askOptions", request.caption, ""});
    options.push_back(request);
    return take(optionsAnswers, 0);
  }
  std::string pickFolder(const std::string& title, const std::string& startFolder) override {
    events.push_back({"pickFolder", title, ""});
    pickerStarts.push_back(startFolder);
    return take(folderAnswers, std::string());
  }
  void showFile(const std::string& path) override { events.push_back({"showFile", path, ""}); }
  bool printLines(const std::string& jobName, const std::function<std::vector<std::string>(int)>& layout) override {
    events.push_back({"printLines", jobName, ""});
    if (!printerValid) return false;
    printed.push_back(layout(printLineLength));
    return true;
  }
  bool DEBUGON() const override { return debugOn; }
  void DBGWRITE(const std::string& text) override { events.push_back({"DBGWRITE", text, ""}); }

  std::vector<std::string> pickerStarts;  // start folder of each pickFolder call

  // The recorded events of one kind, in order.
  std::vector<Event> of(const std::string& kind) const {
    std::vector<Event> found;
    for (const Event& e : events)
      if (e.kind == kind) found.push_back(e);
    return found;
  }
  std::vector<Event> errors() const { return of("ERR24"); }
  std::vector<Event> messages() const { return of("MSG24"); }

 private:
  template <typename T>
  static T take(std::deque<T>& queue, T fallback) {
    if (queue.empty()) return fallback;
    T value = queue.front();
    queue.pop_front();
    return value;
  }

  core::AppInterface* previous_ = nullptr;
};
