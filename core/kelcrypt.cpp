/*
 * Scrambles texts and restores them by separate routes: character tables, a keyed block and a
 * repeating shift table. The keyed route needs INIT first, which stores both keys and the block
 * length and has OFFSETKEY derive a number from the key. ENCRYPT shifts the block made by
 * plainBlock and rearranges it; DECRYPT undoes this and calls plainBlock again to check the
 * result. The other routes use no key state.
 */
#include "core/kelcrypt.h"

#include <algorithm>

#include "platform/runtime/text_basics.h"

const std::array<int, 26> KELCRYPT::kShiftTable = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9,
                                                   7, 9, 3, 2, 3, 8, 4, 6, 2, 6, 4, 3, 3};

namespace {
constexpr const char* kBlockMarker = "KEL";

unsigned char code(char c) { return static_cast<unsigned char>(c); }
char byte(int value) { return static_cast<char>(value & 0xFF); }

// Writes over a key's bytes where they lie, so that dropping it leaves no copy behind.
void wipe(std::string& s) {
  // Writing through a volatile pointer keeps the compiler from dropping these writes as useless.
  // They come before the assign, which may move the string to new memory.
  volatile char* p = s.data();
  for (std::size_t i = 0; i < s.size(); ++i) p[i] = 'X';
  s.assign(100, 'X');
  s.clear();
}

char lengthLetter(std::size_t length) { return byte(65 + static_cast<int>(length)); }
}  // namespace

void KELCRYPT::INIT(const std::string& key, int blockLength) {
  key_ = key;
  blockLength_ = std::clamp(blockLength, 0, 65535);
  secondKey_ = kSecondKey;
  // This reads key_, so it has to follow the assignment above.
  OFFSETKEY();
}

KELCRYPT& KELCRYPT::OFFSETKEY() {
  std::string k = text::trim(key_);
  // Tripling the key gives three characters even for a short one: "ab" becomes "ABA", and 65 + 66
  // + 65 - 260 = -64.
  std::string three = text::upper((k + k + k).substr(0, 3));
  std::int32_t sum = 0;
  for (char c : three) sum += code(c);
  keyOffset_ = sum - 260;
  return *this;
}

std::vector<int> KELCRYPT::SECONDKEYASARRAY() const {
  std::vector<int> codes;
  for (char c : secondKey_) codes.push_back(code(c));
  return codes;
}

void KELCRYPT::CLEANUP() {
  wipe(key_);
  wipe(secondKey_);
  // A length of 0 is what makes ENCRYPT and DECRYPT return no value afterwards.
  blockLength_ = 0;
  keyOffset_ = 0;
}

std::string KELCRYPT::CYCLICTABLE(const std::string& text) const {
  std::string out = text;
  for (char& c : out) {
    int v = code(c);
    // Codes 31 to 255 are mirrored within their own range, so a second pass restores them: 65
    // becomes 221, and 221 becomes 65. Below 31 only the pairs 13/16 and 10/19 trade places.
    if (v >= 31) v = 286 - v;
    else if (v == 13 || v == 16) v = 29 - v;
    else if (v == 10 || v == 19) v = 29 - v;
    c = byte(v);
  }
  return out;
}

std::string KELCRYPT::CYCLICTABLEEX(const std::string& text) const {
  std::string out = text;
  int crCount = 0;
  int lfCount = 0;
  for (char& c : out) {
    int v = code(c);
    if (v >= 31) {
      v = 286 - v;
    } else if (v == 13) {
      // Successive carriage returns become 16, 17, 18, 19 and then 16 again; the next branch turns
      // any of these four into 13. Line feeds do the same with 23 to 26 and a counter of their
      // own.
      if (++crCount == 5) crCount = 1;
      v = 15 + crCount;
    } else if (v >= 16 && v <= 19) {
      v = 13;
    } else if (v == 10) {
      if (++lfCount == 5) lfCount = 1;
      v = 22 + lfCount;
    } else if (v >= 23 && v <= 26) {
      v = 10;
    }
    c = byte(v);
  }
  return out;
}

std::string KELCRYPT::REVERSE(const std::string& text) const { return std::string(text.rbegin(), text.rend()); }

std::string KELCRYPT::IBM2HAL(const std::string& text) const {
  std::string out = text;
  for (char& c : out) {
    if (c == 'Z') c = 'A';
    else if (c == 'z') c = 'a';
    else if (c == '9') c = '0';
    else if (code(c) != 255) c = byte(code(c) + 1);
  }
  return out;
}

std::optional<std::string> KELCRYPT::HAL2IBM(const std::string& text) const {
  std::string out = text;
  for (char& c : out) {
    if (c == 'A') c = 'Z';
    else if (c == 'a') c = 'z';
    else if (c == '0') c = '9';
    else if (code(c) == 0) return std::nullopt;
    else c = byte(code(c) - 1);
  }
  return out;
}

// Positions past the end of the second key add 0 in both directions, so a block may be longer than
// that key.
int KELCRYPT::secondKeyCode(std::size_t i) const { return i < secondKey_.size() ? code(secondKey_[i]) : 0; }

std::string KELCRYPT::plainBlock(const std::string& text) const {
  const std::size_t length = static_cast<std::size_t>(blockLength_);
  const std::string once = lengthLetter(text.size()) + std::string(kBlockMarker) + text;
  std::string block;
  // For "HI" and length 10 the unit is "CKELHI", and the block becomes "ckelhickel". At most five
  // units are laid down; the rest of a long block is zeros.
  for (int i = 0; i < 5 && block.size() < length; ++i) block += once;
  block = text::lower(block.substr(0, std::min(block.size(), length)));
  block.resize(length, '\0');
  return block;
}

std::optional<std::string> KELCRYPT::ENCRYPT(const std::string& text) const {
  // Trimming first keeps outer blanks from using up room. Block lengths 2 and 3 are treated as 4
  // in the test, so they accept an empty text only.
  const std::string trimmed = text::trim(text);
  // A text that does not fit beside the four header characters would come back cut.
  if (blockLength_ < 2 || trimmed.size() + 4 > static_cast<std::size_t>(std::max(blockLength_, 4))) return std::nullopt;
  const std::string plain = plainBlock(trimmed);
  std::string out(plain.size(), '\0');
  // With a key code of 113, an offset of -64 and a plain code of 99 this stores 148; DECRYPT gets
  // 148 - 113 + 64 = 99.
  for (std::size_t i = 0; i < plain.size(); ++i) out[i] = byte(secondKeyCode(i) + keyOffset_ + code(plain[i]));
  out = REVERSE(out);
  // The swap returns both end characters to their own ends, so only the middle stays reversed:
  // "abcd" becomes "acbd". The length check above ensures that both ends exist.
  std::swap(out.front(), out.back());
  return out;
}

std::optional<std::string> KELCRYPT::DECRYPT(const std::string& text) const {
  const std::size_t length = static_cast<std::size_t>(blockLength_);
  if (blockLength_ < 2 || text.size() != length) return std::nullopt;
  std::string block = text;
  std::swap(block.front(), block.back());
  block = REVERSE(block);
  std::string plain(length, '\0');
  for (std::size_t i = 0; i < length; ++i) plain[i] = byte(code(block[i]) - secondKeyCode(i) - keyOffset_);

  // The length letter alone cannot tell every length apart (it is lower-cased, so 1 and 33
  // share "b"); the repeats of the block can. Take the shortest length whose block, built
  // again, is exactly what was deciphered; a wrong key or a damaged character breaks that.
  const std::size_t room = length >= 4 ? length - 4 : 0;
  for (std::size_t n = 0; n <= room; ++n) {
    if (text::lower(lengthLetter(n)) != plain[0]) continue;
    std::string candidate = length > 4 ? plain.substr(4, n) : std::string();
    // Comparing the whole block also checks the marker and the padding, so neither needs a test of
    // its own.
    if (plainBlock(candidate) == plain) return text::upper(candidate);
  }
  return std::nullopt;
}

std::string KELCRYPT::ENCRYPTEX(const std::string& text) const {
  std::string out = text::trim(text);
  // The shifts start over after 26 characters. A leading "A" becomes 65 + 40 + 3 = 108.
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = byte(code(out[i]) + 40 + kShiftTable[i % kShiftTable.size()]);
  return out;
}

std::optional<std::string> KELCRYPT::DECRYPTEX(const std::string& text) const {
  std::string out = text;
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = byte(code(out[i]) - 40 - kShiftTable[i % kShiftTable.size()]);
  // ENCRYPTEX enciphers trimmed texts only.
  if (text::trim(out) != out) return std::nullopt;
  return out;
}
