// KELTOKEN walks a text token by token; a token is the run of characters between two
// delimiters of a delimiter set. It keeps its own scan state, so a caller walks the tokens one
// at a time or takes them all at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class KELTOKEN {
 public:
  // The 28 delimiters used when none are given.
  static const std::string& defaultDelimiters();

  KELTOKEN() { INIT(std::string()); }
  explicit KELTOKEN(const std::string& text, const std::optional<std::string>& delimiters = std::nullopt,
                    bool skipEmpty = true) {
    INIT(text, delimiters, skipEmpty);
  }

  void INIT(const std::string& text, const std::optional<std::string>& delimiters = std::nullopt,
            bool skipEmpty = true);
  KELTOKEN& TOKENRESET();
  std::string TOKENNEXT();
  bool EOTOKEN() const { return scanPos_ == 0; }
  std::uint32_t TOKENCOUNT() const;
  std::uint32_t TOKENLEN() const { return tokenEnd_ > 0 ? tokenEnd_ - tokenStart_ + 1 : 0; }
  // TOKENCOUNT tokens read on from the current scan position (no reset first).
  std::vector<std::string> ASARRAY();
  // The text rebuilt from the following tokens, the first `count` of them with their first
  // character in upper (lower) case.
  std::string TOKENUPPER(std::optional<std::uint32_t> count = std::nullopt);
  std::string TOKENLOWER(std::optional<std::uint32_t> count = std::nullopt);
  // Token number `number` of the given text (missing arguments: the object's own), leaving the
  // object's state exactly as it was.
  std::string GETTOKEN(const std::optional<std::string>& text = std::nullopt,
                       const std::optional<std::string>& delimiters = std::nullopt, std::uint32_t number = 1,
                       std::optional<bool> skipEmpty = std::nullopt);
  // Each returns the previous setting; a given text also resets the walk.
  std::string SETTOKENSTRING(const std::optional<std::string>& text = std::nullopt);
  std::string SETTOKENDELIMITERS(const std::optional<std::string>& delimiters = std::nullopt);
  bool SETTOKENSKIPEMPTY(std::optional<bool> skipEmpty = std::nullopt);
  void DESTROY();

  // The delimiter that ended the last token read ("" when it ran to the end of the text).
  const std::string& endingDelimiter() const { return ending_; }
  std::uint32_t tokenStart() const { return tokenStart_; }
  std::uint32_t tokenEnd() const { return tokenEnd_; }
  std::uint32_t scanPosition() const { return scanPos_; }

 private:
  bool isDelimiter(char c) const { return delimiters_.find(c) != std::string::npos; }
  // Whether the delimiter at 0-based index i counts towards TOKENCOUNT.
  bool countsAt(std::size_t i) const;
  std::string rebuild(std::optional<std::uint32_t> count, bool toUpper);

  std::string text_;
  std::string delimiters_;
  std::string ending_;
  std::uint32_t tokenStart_ = 0;  // positions count from 1
  std::uint32_t tokenEnd_ = 0;
  std::uint32_t scanPos_ = 0;
  std::uint32_t length_ = 0;
  bool skipEmpty_ = false;
};
