/*
 * Builds two views of the same arguments: one joined text that keeps the switch characters, and a
 * token list that drops a leading one. PARAMETERFIRST reads only the token list.
 */
#include "core/commandline.h"

#include "platform/runtime/text_basics.h"
#include "platform/system/process_arguments.h"

void COMMANDLINE::INIT(const std::string& switchCharacters) { INIT(sys::ProcessArguments::all(), switchCharacters); }

void COMMANDLINE::INIT(const std::vector<std::string>& arguments, const std::string& switchCharacters) {
  text_.clear();
  tokens_.clear();
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) text_ += ' ';
    text_ += arguments[i];
  }
  // Quotes go first, so blanks they enclosed at either end are trimmed too.
  text_ = text::trim(text::replaceAll(text_, "\"", ""));

  if (arguments.empty()) {
    tokens_.push_back(std::string());
    return;
  }
  tokens_.push_back(arguments[0]);
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    // The empty test protects a[0]; "--x" becomes "-x".
    bool isSwitch = !a.empty() && switchCharacters.find(a[0]) != std::string::npos;
    tokens_.push_back(isSwitch ? a.substr(1) : a);
  }
}

bool COMMANDLINE::PARAMETERFIRST(const std::string& word) const {
  return tokens_.size() >= 2 && text::upper(tokens_[1]) == text::upper(word);
}
