// COMMANDLINE holds the program's arguments: element 1 the program path, element 2 the first
// switch word, and so on.
#pragma once

#include <string>
#include <vector>

class COMMANDLINE {
 public:
  COMMANDLINE() { INIT(); }
  explicit COMMANDLINE(const std::vector<std::string>& arguments, const std::string& switchCharacters = "/-") {
    INIT(arguments, switchCharacters);
  }
  virtual ~COMMANDLINE() = default;

  // Reads the arguments of the running process (as main recorded them, or from the system).
  void INIT(const std::string& switchCharacters = "/-");
  // Takes the arguments as the process received them (program path first). Each argument is
  // one token, so paths with "/" or "-" inside stay whole; an argument after the program path
  // loses one leading switch character ("/UNINSTALL" and "-uninstall" give the switch word).
  void INIT(const std::vector<std::string>& arguments, const std::string& switchCharacters = "/-");

  // Whether the first switch word equals the word, case ignored.
  virtual bool PARAMETERFIRST(const std::string& word) const;
  const std::vector<std::string>& ASARRAY() const { return tokens_; }
  // The arguments joined by blanks, trimmed, without double quotes.
  const std::string& ASSTRING() const { return text_; }

 private:
  std::string text_;
  std::vector<std::string> tokens_;
};
