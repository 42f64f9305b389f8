/*
 * Cuts a text into tokens with a scan position that counts from 1; position 0 means the walk is
 * over. TOKENNEXT reads one token and moves the position on, while TOKENCOUNT works from the whole
 * text and leaves the walk untouched. ASARRAY and rebuild call TOKENNEXT as often as TOKENCOUNT
 * says, starting wherever the walk stands, so call TOKENRESET first to cover the whole text.
 */
#include "core/keltoken.h"

#include "platform/runtime/text_basics.h"

const std::string& KELTOKEN::defaultDelimiters() {
  // The length 8 is needed because the second piece begins with a NUL, at which a plain literal
  // would end.
  static const std::string kDefault =
      std::string(",.;:!?/\\<>()#&%+-*") + std::string("\0\t\n\r\x1A \x8A\x8D", 8) + "\"'";
  return kDefault;
}

void KELTOKEN::INIT(const std::string& text, const std::optional<std::string>& delimiters, bool skipEmpty) {
  TOKENRESET();
  text_ = text;
  length_ = static_cast<std::uint32_t>(text.size());
  skipEmpty_ = skipEmpty;
  delimiters_ = delimiters ? *delimiters : defaultDelimiters();
}

KELTOKEN& KELTOKEN::TOKENRESET() {
  scanPos_ = 1;
  tokenStart_ = 1;
  tokenEnd_ = 0;
  ending_.clear();
  return *this;
}

// With "a,,b" the first call gives "a" and leaves the scan at 3. The second, when empty tokens are
// skipped, passes the delimiter there and gives "b"; otherwise it gives an empty token first. An
// empty result therefore does not prove the end of the walk: ask EOTOKEN.
std::string KELTOKEN::TOKENNEXT() {
  if (scanPos_ == 0 || scanPos_ > length_) {
    ending_.clear();
    scanPos_ = tokenStart_ = tokenEnd_ = 0;
    return std::string();
  }
  for (std::uint32_t i = scanPos_; i <= length_; ++i) {
    char c = text_[i - 1];
    if (isDelimiter(c)) {
      std::uint32_t start = scanPos_;
      ending_.assign(1, c);
      scanPos_ = i + 1;
      if (i == start) {
        tokenStart_ = tokenEnd_ = 0;
        if (skipEmpty_) continue;
        return std::string();
      }
      tokenStart_ = start;
      tokenEnd_ = i - 1;
      return text_.substr(start - 1, i - start);
    }
    if (i == length_) {
      std::string token = text_.substr(scanPos_ - 1);
      ending_.clear();
      tokenStart_ = scanPos_;
      tokenEnd_ = length_;
      scanPos_ = 0;
      return token;
    }
  }
  // Ran off the end over trailing delimiters: the next call finishes the walk.
  return std::string();
}

// With empty tokens skipped, a run of delimiters counts once, at its last one: "a,,b" has two
// tokens. A delimiter that closes the text counts too, so "a," gives 2, the second token being
// empty.
bool KELTOKEN::countsAt(std::size_t i) const {
  if (!isDelimiter(text_[i])) return false;
  if (!skipEmpty_ || i + 1 == text_.size()) return true;
  return !isDelimiter(text_[i + 1]);
}

std::uint32_t KELTOKEN::TOKENCOUNT() const {
  if (text_.empty()) return 0;
  std::uint32_t count = 1;
  for (std::size_t i = 0; i < text_.size(); ++i)
    if (countsAt(i)) ++count;
  return count;
}

std::vector<std::string> KELTOKEN::ASARRAY() {
  std::uint32_t count = TOKENCOUNT();
  std::vector<std::string> tokens;
  tokens.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) tokens.push_back(TOKENNEXT());
  return tokens;
}

std::string KELTOKEN::rebuild(std::optional<std::uint32_t> count, bool toUpper) {
  std::uint32_t total = TOKENCOUNT();
  std::uint32_t changed = count.value_or(total);
  std::string out;
  for (std::uint32_t n = 1; n <= total; ++n) {
    std::string token = TOKENNEXT();
    if (n <= changed && !token.empty()) token[0] = toUpper ? text::upper(token[0]) : text::lower(token[0]);
    // With empty tokens skipped, a run between two tokens shrinks to its first delimiter: "a,,b"
    // becomes "A,B".
    out += token + ending_;
  }
  return out;
}

std::string KELTOKEN::TOKENUPPER(std::optional<std::uint32_t> count) { return rebuild(count, true); }
std::string KELTOKEN::TOKENLOWER(std::optional<std::uint32_t> count) { return rebuild(count, false); }

std::string KELTOKEN::GETTOKEN(const std::optional<std::string>& text, const std::optional<std::string>& delimiters,
                               std::uint32_t number, std::optional<bool> skipEmpty) {
  const KELTOKEN saved = *this;
  TOKENRESET();
  SETTOKENSTRING(text);
  SETTOKENDELIMITERS(delimiters);
  SETTOKENSKIPEMPTY(skipEmpty);

  std::string result;
  if (number <= 1) {
    result = TOKENNEXT();
  } else {
    std::uint32_t counter = 1;
    for (std::size_t i = 0; i < text_.size(); ++i) {
      if (countsAt(i) && ++counter == number) {
        // Index i counts from 0 and positions from 1, so i + 2 is the character after the
        // delimiter: in "a,b" token 2 is found at i = 1 and read from position 3.
        scanPos_ = static_cast<std::uint32_t>(i + 2);
        result = TOKENNEXT();
        break;
      }
    }
  }
  *this = saved;
  return result;
}

std::string KELTOKEN::SETTOKENSTRING(const std::optional<std::string>& text) {
  std::string previous = text_;
  if (text) {
    text_ = *text;
    length_ = static_cast<std::uint32_t>(text_.size());
    TOKENRESET();
  }
  return previous;
}

// The walk is not reset here, so new delimiters apply from the current position on.
std::string KELTOKEN::SETTOKENDELIMITERS(const std::optional<std::string>& delimiters) {
  std::string previous = delimiters_;
  if (delimiters) delimiters_ = *delimiters;
  return previous;
}

bool KELTOKEN::SETTOKENSKIPEMPTY(std::optional<bool> skipEmpty) {
  bool previous = skipEmpty_;
  if (skipEmpty) skipEmpty_ = *skipEmpty;
  return previous;
}

void KELTOKEN::DESTROY() {
  text_.clear();
  delimiters_.clear();
  ending_.clear();
  tokenStart_ = tokenEnd_ = scanPos_ = length_ = 0;
  skipEmpty_ = false;
}
